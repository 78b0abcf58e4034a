#include "core/drawing.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace z7 {

QColor shadeColor(bool lighten, const QColor &color, int amount)
{
    const int step = amount & 0xFF;
    auto shade = [&](int channel) {
        return lighten ? std::min(channel + step, 255) : std::max(channel - step, 0);
    };
    return QColor(shade(color.red()), shade(color.green()), shade(color.blue()));
}

namespace {
// Exclusive right and bottom edges of a rectangle, as the fills use them.
int rightEdge(const QRect &r) { return r.x() + r.width(); }
int bottomEdge(const QRect &r) { return r.y() + r.height(); }
} // namespace

void fillSplitLeftRight(QPainter &painter, const QRect &rect, const QColor &left, const QColor &right)
{
    const int split = rightEdge(rect) / 2;
    painter.fillRect(QRect(rect.x(), rect.y(), split - rect.x(), rect.height()), left);
    painter.fillRect(QRect(split, rect.y(), rightEdge(rect) - split, rect.height()), right);
}

void fillSplitTopBottom(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom)
{
    const int split = bottomEdge(rect) / 2;
    painter.fillRect(QRect(rect.x(), rect.y(), rect.width(), split - rect.y()), top);
    painter.fillRect(QRect(rect.x(), split, rect.width(), bottomEdge(rect) - split), bottom);
}

void placeBottomRight(const QWidget &anchor, QWidget &window)
{
    const QRect a = anchor.frameGeometry();
    const QRect w = window.frameGeometry();
    window.move(a.x() + a.width() - w.width(), a.y() + a.height() - w.height());
}

} // namespace z7
