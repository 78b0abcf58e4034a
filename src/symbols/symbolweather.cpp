/*
 * Draws the weather and sky pictograms from lines, paths and polygons laid out by hand in the 20
 * by 20 cell. weather() is the composite: it paints a cloud in the upper part and then picks what
 * goes below from the Fall value, using snowflake() and bolt() for some cases. Later strokes cover
 * earlier ones, so the order of the calls is part of each picture. Apart from anemometer(), which
 * restores the painter, the functions leave their last pen and brush set.
 */
#include "symbols/symbolpen.h"

#include <QPainterPath>
#include <QtMath>

// Weather and what the sky shows.
namespace z7::shapes {

using namespace colour;

void snowflake(QPainter &p, const QPointF &centre, double radius, const QColor &colour)
{
    for (int i = 0; i < 3; ++i) {
        // Spokes stand at 90, 150 and 210 degrees. Each runs through the centre to both sides, so
        // three lines give six arms.
        const double angle = i * M_PI / 3 + M_PI / 2;
        const QPointF d(radius * std::cos(angle), radius * std::sin(angle));
        line(p, colour, 1.2, centre - d, centre + d);
    }
}

void cloud(QPainter &p, const QRectF &box, const QColor &colour)
{
    QPainterPath shape;
    const double w = box.width();
    const double h = box.height();
    // Sizes are fractions of the box. For the 17 by 10 box at (1.5, 1.5) that weather() passes,
    // the flat base runs from y = 6 to 11.5, and the two ellipses rise above it.
    shape.addRoundedRect(QRectF(box.left(), box.top() + h * 0.45, w, h * 0.55), h * 0.27, h * 0.27);
    shape.addEllipse(QRectF(box.left() + w * 0.12, box.top() + h * 0.2, w * 0.42, h * 0.65));
    shape.addEllipse(QRectF(box.left() + w * 0.38, box.top(), w * 0.5, h * 0.85));
    use(p, colour, colour.darker(150));
    // simplified() merges the three overlapping parts into one outline. Without it their inner
    // edges would show, and the path's default odd-even fill would leave holes where two parts
    // overlap.
    p.drawPath(shape.simplified());
}

void weather(QPainter &p, Fall fall, const QColor &cloudColour)
{
    cloud(p, QRectF(1.5, 1.5, 17, 10), cloudColour);
    switch (fall) {
    case Fall::None:
        break;
    case Fall::Rain:
        for (double x : {5.0, 9.5, 14.0})
            line(p, blue, 1.5, {x + 1, 13}, {x - 0.5, 18.5});
        break;
    case Fall::Drizzle:
        use(p, blue, QColor());
        for (const QPointF at : {QPointF(5, 14), QPointF(10, 16.5), QPointF(15, 14), QPointF(7.5, 18.5), QPointF(12.5, 18.5)})
            p.drawEllipse(at, 0.9, 0.9);
        break;
    case Fall::Snow:
        snowflake(p, {6, 15.5}, 3, blue);
        snowflake(p, {14, 15.5}, 3, blue);
        break;
    case Fall::Hail:
        use(p, paper, ink);
        for (const QPointF at : {QPointF(5, 15), QPointF(10, 17), QPointF(15, 15)})
            p.drawEllipse(at, 1.8, 1.8);
        break;
    case Fall::Sleet:
        line(p, blue, 1.5, {6, 13}, {4.5, 18.5});
        snowflake(p, {13.5, 15.5}, 3, blue);
        break;
    case Fall::Freezing:
        line(p, blue, 1.5, {6, 13}, {4.5, 18.5});
        line(p, blue, 1.5, {10.5, 13}, {9, 18.5});
        line(p, red, 1.5, {12.5, 17.5}, {18.5, 17.5});
        line(p, red, 1.5, {15.5, 14.5}, {15.5, 19});
        break;
    case Fall::Bolt:
        // The bolt starts at y = 9, above the cloud's lower edge at 11.5, and must be painted
        // after the cloud to stand in front of it.
        bolt(p, QRectF(6, 9, 8, 10.5));
        break;
    }
}

void sun(QPainter &p, const QPointF &centre, double radius)
{
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4;
        const QPointF d(std::cos(angle), std::sin(angle));
        // Rays start 1.2 outside the disc, which leaves a gap between them and its edge.
        line(p, orange, 1.3, centre + d * (radius + 1.2), centre + d * (radius + 3.2));
    }
    use(p, yellow, orange);
    p.drawEllipse(centre, radius, radius);
}

void bolt(QPainter &p, const QRectF &box)
{
    // Maps fractions of the box to points. In the box used by weather(), (0.3, 1) becomes (8.4,
    // 19.5), the tip of the bolt.
    const auto at = [&box](double x, double y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    use(p, yellow, orange.darker(130));
    p.drawPolygon(polygon({at(0.55, 0), at(0.1, 0.55), at(0.45, 0.55), at(0.3, 1), at(0.9, 0.4), at(0.55, 0.4), at(0.8, 0)}));
}

void fog(QPainter &p, const QColor &colour)
{
    // The second and fourth bars are shifted 3 units to the right. Comparing doubles for equality
    // works here because the values come straight from the list and are exact.
    for (double y : {4.0, 8.0, 12.0, 16.0})
        line(p, colour, 2.0, {y == 8.0 || y == 16.0 ? 5.0 : 2.0, y}, {y == 8.0 || y == 16.0 ? 18.0 : 15.0, y});
}

void wind(QPainter &p, const QColor &colour)
{
    use(p, QColor(), colour, 1.5);
    for (double y : {13.0, 17.0}) {
        QPainterPath gust;
        gust.moveTo(1, y);
        gust.lineTo(14, y);
        gust.quadTo(18, y, 17, y - 2.5);
        p.drawPath(gust);
    }
}

void spiral(QPainter &p, const QColor &colour, bool dashed)
{
    QPen pen(colour, 2.5, dashed ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    // Without this a brush left by an earlier shape would fill the area the arms enclose.
    p.setBrush(Qt::NoBrush);
    QPainterPath arms;
    arms.moveTo(10, 10);
    arms.cubicTo(10, 3, 16, 1, 18, 3);
    // The second arm is the first turned by 180 degrees about (10, 10): (18, 3) becomes (2, 17).
    arms.moveTo(10, 10);
    arms.cubicTo(10, 17, 4, 19, 2, 17);
    p.drawPath(arms);
    use(p, colour, QColor());
    p.drawEllipse(QPointF(10, 10), 4.5, 4.5);
    // The disc covers the point where the arms meet, and the hole goes on top of it. The hole uses
    // paper, so it stays opaque in the finished picture.
    use(p, paper, QColor());
    p.drawEllipse(QPointF(10, 10), 1.6, 1.6);
}

void funnel(QPainter &p, const QColor &colour)
{
    use(p, colour, colour.darker(160));
    p.drawPolygon(polygon({{1.5, 2}, {18.5, 2}, {12, 11}, {11, 18.5}, {9, 18.5}, {8, 11}}));
    use(p, QColor(), paper, 1.0);
    p.drawLine(QPointF(4, 5), QPointF(16, 5));
    p.drawLine(QPointF(7, 9), QPointF(13, 9));
    p.drawLine(QPointF(9, 13), QPointF(11.5, 13));
}

void smoke(QPainter &p)
{
    use(p, QColor(), grey, 2.0);
    for (double x : {5.0, 10.0, 15.0}) {
        QPainterPath puff;
        puff.moveTo(x, 19);
        puff.cubicTo(x - 3, 14, x + 3, 9, x, 5);
        puff.quadTo(x - 1.5, 3, x, 1);
        p.drawPath(puff);
    }
}

void flags(QPainter &p, int count)
{
    line(p, ink, 1.5, {4, 1}, {4, 19});
    use(p, red, darkRed);
    for (int i = 0; i < count; ++i)
        p.drawPolygon(polygon({{4.5, 2.0 + i * 7}, {17, 5.0 + i * 7}, {4.5, 8.0 + i * 7}}));
}

void quake(QPainter &p)
{
    use(p, QColor(), red, 1.5);
    p.drawPolyline(polygon({{0.5, 10}, {4, 10}, {6, 4}, {8.5, 17}, {11, 2}, {13.5, 15}, {15.5, 7}, {17, 10}, {19.5, 10}}));
}

void anemometer(QPainter &p, const QRectF &box)
{
    p.save();
    p.translate(box.topLeft());
    // Scaling affects pen widths too: in a 10 by 10 box the mast's 1.5 becomes 0.75. save() and
    // restore() keep the scale from reaching whatever is drawn next.
    p.scale(box.width() / 20, box.height() / 20);
    line(p, ink, 1.5, {10, 6}, {10, 19});
    line(p, ink, 1.0, {3, 6}, {17, 6});
    line(p, ink, 1.0, {10, 6}, {10, 1.5});
    use(p, blue, QColor());
    for (const QPointF at : {QPointF(3, 6), QPointF(17, 6), QPointF(10, 1.5)})
        p.drawPie(QRectF(at.x() - 2.5, at.y() - 2.5, 5, 5), 0, 180 * 16);
    use(p, red, ink);
    p.drawRect(QRectF(8, 10, 4, 6));
    p.restore();
}

void drop(QPainter &p, const QColor &colour)
{
    QPainterPath shape;
    shape.moveTo(10, 1.5);
    shape.cubicTo(13, 7, 16.5, 10, 16.5, 12.5);
    // The arc's circle has its centre at (10, 12.5), so it begins exactly where the curve before
    // it ended, at (16.5, 12.5). The negative sweep takes it through the bottom to (3.5, 12.5),
    // from where the last curve climbs back to the tip.
    shape.arcTo(QRectF(3.5, 6, 13, 13), 0, -180);
    shape.cubicTo(3.5, 10, 7, 7, 10, 1.5);
    use(p, colour, colour.darker(170));
    p.drawPath(shape);
}

void dust(QPainter &p)
{
    use(p, brown, QColor());
    // The dots end near y = 10, which leaves the lower half of the cell free.
    for (const QPointF at : {QPointF(4, 4), QPointF(9, 2.5), QPointF(14, 5), QPointF(6.5, 8), QPointF(12, 9),
                             QPointF(17, 8.5)})
        p.drawEllipse(at, 1.1, 1.1);
}

} // namespace z7::shapes
