/*
 * Each repaint calls the stored routine with the widget's current rectangle; an empty routine
 * would throw.
 */
#include "controls/vectorpicture.h"

#include <QPainter>

namespace z7 {

VectorPicture::VectorPicture(Paint paint, QWidget *parent)
    : QWidget(parent)
    , m_paint(std::move(paint))
{
}

void VectorPicture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_paint(painter, QRectF(rect()));
}

} // namespace z7
