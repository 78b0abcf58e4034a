#pragma once

#include "symbols/symbolshapes.h"

#include <QPainter>
#include <QPolygonF>

// Pen and brush helpers shared by the pictogram shapes.
namespace z7::shapes {

// Fills with `fill` and outlines with `edge`; an invalid colour leaves that part out.
inline void use(QPainter &p, const QColor &fill, const QColor &edge = colour::ink, double width = 1.0)
{
    p.setPen(edge.isValid() ? QPen(edge, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin) : QPen(Qt::NoPen));
    p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
}

inline void line(QPainter &p, const QColor &colour, double width, QPointF a, QPointF b)
{
    use(p, QColor(), colour, width);
    p.drawLine(a, b);
}

inline QPolygonF polygon(std::initializer_list<QPointF> points)
{
    return QPolygonF(QList<QPointF>(points));
}

} // namespace z7::shapes
