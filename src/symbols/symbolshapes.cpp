/*
 * Draws the basic figures and the vehicles of the pictograms in a 20 by 20 cell whose centre is
 * 10, 10. Shapes set pen and brush through use() before they draw, so none depends on the pen or
 * brush it finds, but the last ones set stay on the painter, as does the font from label(). Cars,
 * trucks and the locomotive get their wheels last, because these cover the lower edge of the body.
 */
#include "symbols/symbolpen.h"

#include <QPainterPath>
#include <QtMath>

// Plain figures, vehicles, aircraft and boats.
namespace z7::shapes {

using namespace colour;

namespace {
// The light hub goes over the dark disc at 1 / 2.5, or 0.4, of its radius: 2.6 gives 1.04.
void wheel(QPainter &p, QPointF centre, double radius)
{
    use(p, colour::ink, QColor());
    p.drawEllipse(centre, radius, radius);
    use(p, colour::lightGrey, QColor());
    p.drawEllipse(centre, radius / 2.5, radius / 2.5);
}
} // namespace

// The size is given in pixels because the cell is too, and it must be above 0. Texts of three or
// more characters ask for a condensed font to save width. Qt substitutes another family if the
// named one is not installed.
void label(QPainter &p, const QRectF &box, const QString &text, const QColor &colour, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(pixelSize);
    font.setHintingPreference(QFont::PreferFullHinting);
    if (text.size() >= 3)
        font.setStretch(QFont::Condensed);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, text);
}

void tile(QPainter &p, const QColor &ground, const QString &text, const QColor &textColour)
{
    use(p, ground, ground.darker(150));
    p.drawRoundedRect(QRectF(1.5, 1.5, 17, 17), 3, 3);
    // One character or none gets 13, two get 10, more get 8. The text box is the whole cell, which
    // has the same centre as the tile: 1.5 + 17 / 2 = 10.
    const int size = text.size() <= 1 ? 13 : text.size() == 2 ? 10 : 8;
    label(p, QRectF(0, 0, 20, 20), text, textColour, size);
}

void disc(QPainter &p, const QColor &fill, const QString &text, const QColor &textColour)
{
    use(p, fill, fill.darker(160));
    p.drawEllipse(QPointF(10, 10), 8.5, 8.5);
    if (!text.isEmpty())
        label(p, QRectF(0, 0, 20, 20), text, textColour, text.size() == 1 ? 12 : 9);
}

void ring(QPainter &p, const QColor &edge, double radius, const QColor &fill)
{
    // The pen is centred on the path, so a radius of 8 covers 7 to 9. An invalid fill leaves the
    // ring open.
    use(p, fill, edge, 2.0);
    p.drawEllipse(QPointF(10, 10), radius, radius);
}

void dot(QPainter &p, const QColor &fill, double radius)
{
    use(p, fill, QColor());
    p.drawEllipse(QPointF(10, 10), radius, radius);
}

void cross(QPainter &p, const QColor &colour)
{
    // No outline, as the edge of the second bar would show across the first.
    use(p, colour, QColor());
    p.drawRect(QRectF(7.5, 2.5, 5, 15));
    p.drawRect(QRectF(2.5, 7.5, 15, 5));
}

void xMark(QPainter &p, const QColor &colour)
{
    line(p, colour, 3.0, {4, 4}, {16, 16});
    line(p, colour, 3.0, {16, 4}, {4, 16});
}

void star(QPainter &p, const QColor &fill, const QPointF &centre, double outer)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Even corners lie on the outer radius and odd ones at 0.45 of it: 10 gives 4.5.
        const double radius = i % 2 == 0 ? outer : outer * 0.45;
        // y grows downwards, so -90 degrees is the top, and steps of 36 degrees lead clockwise
        // through the ten corners.
        const double angle = -M_PI / 2 + i * M_PI / 5;
        points << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    use(p, fill, fill.darker(170));
    p.drawPolygon(points);
}

void diamond(QPainter &p, const QColor &fill)
{
    // The pen adds 0.75 all round, and the round joins of use() keep the corners from growing
    // spikes, so the tips reach 19.25 and stay in the cell.
    use(p, fill, fill.darker(180), 1.5);
    p.drawPolygon(polygon({{10, 1.5}, {18.5, 10}, {10, 18.5}, {1.5, 10}}));
}

void triangle(QPainter &p, const QColor &fill)
{
    use(p, fill, fill.darker(180), 1.5);
    p.drawPolygon(polygon({{10, 2}, {18.5, 17.5}, {1.5, 17.5}}));
}

void triangleOutline(QPainter &p, const QColor &edge)
{
    use(p, QColor(), edge, 1.0);
    p.drawPolygon(polygon({{10, 4}, {15.5, 14}, {4.5, 14}}));
}

void hexagon(QPainter &p, const QColor &fill)
{
    QPolygonF points;
    // Starting at angle 0 puts corners at 18.5, 10 and 1.5, 10, with flat sides at the top and
    // bottom.
    for (int i = 0; i < 6; ++i)
        points << QPointF(10 + 8.5 * std::cos(i * M_PI / 3), 10 + 8.5 * std::sin(i * M_PI / 3));
    use(p, fill, ink);
    p.drawPolygon(points);
}

void car(QPainter &p, Body body, const QColor &colour)
{
    // The bus is tested first, so in the second branch this means a van or an ambulance. Any other
    // body, police and jeep included, gets the low shape.
    const bool tall = body == Body::Van || body == Body::Bus || body == Body::Ambulance;
    use(p, colour, colour.darker(170));
    if (body == Body::Bus) {
        p.drawRoundedRect(QRectF(0.5, 4.5, 19, 10), 2, 2);
        use(p, lightBlue, QColor());
        // x runs 2, 6, 10, 14, which gives four windows, the last ending at 17.
        for (double x = 2; x < 17; x += 4)
            p.drawRect(QRectF(x, 6, 3, 3.5));
    } else if (tall) {
        p.drawPath([] {
            QPainterPath path;
            path.moveTo(1, 14.5);
            path.lineTo(1, 5);
            path.lineTo(14, 5);
            path.lineTo(19, 10);
            path.lineTo(19, 14.5);
            path.closeSubpath();
            return path;
        }());
        use(p, lightBlue, QColor());
        p.drawPolygon(polygon({{14, 6.5}, {17.5, 10}, {14, 10}}));
        if (body == Body::Ambulance) {
            use(p, red, QColor());
            p.drawRect(QRectF(5, 6.5, 2, 6));
            p.drawRect(QRectF(3, 8.5, 6, 2));
        }
    } else {
        p.drawRoundedRect(QRectF(0.5, 9, 19, 5.5), 2, 2);
        if (body == Body::Jeep) {
            line(p, colour.darker(170), 1.5, {6, 9}, {7, 4.5});
            line(p, colour.darker(170), 1.5, {7, 4.5}, {13, 4.5});
        } else {
            // Still painted in the body colour from the first use(); another use() put before it
            // would recolour the cabin.
            p.drawPolygon(polygon({{4, 9}, {6.5, 4.5}, {13, 4.5}, {16, 9}}));
            use(p, lightBlue, QColor());
            p.drawPolygon(polygon({{6, 8.5}, {7.3, 5.8}, {9.5, 5.8}, {9.5, 8.5}}));
            p.drawPolygon(polygon({{10.5, 8.5}, {10.5, 5.8}, {12.5, 5.8}, {14.5, 8.5}}));
        }
        if (body == Body::Police) {
            use(p, red, QColor());
            p.drawRect(QRectF(7.5, 2.5, 2.5, 2));
            use(p, blue, QColor());
            p.drawRect(QRectF(10, 2.5, 2.5, 2));
        }
    }
    wheel(p, {5, 15}, 2.6);
    wheel(p, {15, 15}, 2.6);
}

void truck(QPainter &p, const QColor &cab, const QColor &box, bool ladder)
{
    use(p, box, box.darker(170));
    p.drawRect(QRectF(0.5, 4.5, 12, 10));
    use(p, cab, cab.darker(170));
    p.drawPath([] {
        QPainterPath path;
        path.moveTo(13, 14.5);
        path.lineTo(13, 7);
        path.lineTo(17, 7);
        path.lineTo(19.5, 10.5);
        path.lineTo(19.5, 14.5);
        path.closeSubpath();
        return path;
    }());
    use(p, lightBlue, QColor());
    p.drawRect(QRectF(14, 8, 2.6, 2.5));
    if (ladder) {
        line(p, lightGrey, 1.0, {1, 3.5}, {15, 3.5});
        // Rungs at 2.5, 5.5, 8.5, 11.5 and 14.5, crossing a rail that runs 1 above the top of the
        // box.
        for (double x = 2.5; x < 15; x += 3)
            line(p, lightGrey, 1.0, {x, 2.5}, {x, 4.5});
    }
    wheel(p, {4, 15.5}, 2.4);
    wheel(p, {15.5, 15.5}, 2.4);
}

void motorcycle(QPainter &p)
{
    use(p, QColor(), ink, 1.5);
    p.drawEllipse(QPointF(4.5, 14), 3.5, 3.5);
    p.drawEllipse(QPointF(15.5, 14), 3.5, 3.5);
    use(p, red, red.darker(160));
    p.drawPolygon(polygon({{5, 13}, {8, 9}, {13, 9}, {15.5, 14}, {10, 14}}));
    line(p, ink, 1.5, {13, 9}, {14.5, 5.5});
    line(p, ink, 1.5, {13, 5.5}, {16.5, 5.5});
}

void bicycle(QPainter &p)
{
    use(p, QColor(), ink, 1.3);
    p.drawEllipse(QPointF(4.5, 13.5), 3.8, 3.8);
    p.drawEllipse(QPointF(15.5, 13.5), 3.8, 3.8);
    use(p, QColor(), blue, 1.5);
    // The tubes share their corner points, so moving one means changing it in each line that uses
    // it. All are drawn before line() puts an ink pen in place of the blue one.
    p.drawPolyline(polygon({{4.5, 13.5}, {8, 7.5}, {14, 7.5}, {15.5, 13.5}}));
    p.drawPolyline(polygon({{4.5, 13.5}, {10, 13.5}, {8, 7.5}}));
    p.drawLine(QPointF(10, 13.5), QPointF(14, 7.5));
    line(p, ink, 1.5, {13.5, 7.5}, {13, 4.5});
    line(p, ink, 1.5, {6.5, 6}, {9.5, 6});
}

void snowmobile(QPainter &p)
{
    line(p, ink, 1.5, {1.5, 16}, {17, 16});
    line(p, ink, 1.5, {17, 16}, {19, 14});
    use(p, yellow, yellow.darker(170));
    p.drawPolygon(polygon({{3, 13.5}, {4, 9}, {10, 9}, {12, 6}, {14, 6}, {18, 11}, {17, 13.5}}));
    use(p, ink, QColor());
    p.drawRect(QRectF(3, 13.5, 10, 1.8));
    line(p, ink, 1.2, {6, 16}, {6, 14});
    line(p, ink, 1.2, {14, 16}, {14, 14});
}

void locomotive(QPainter &p)
{
    use(p, darkRed, ink);
    p.drawRect(QRectF(1.5, 7.5, 12, 7));
    // Overlaps the first rectangle from 12.5 to 13.5, so it hides that one's right edge.
    p.drawRect(QRectF(12.5, 3.5, 6, 11));
    use(p, ink, QColor());
    p.drawRect(QRectF(3, 3.5, 2.5, 4));
    use(p, lightBlue, QColor());
    p.drawRect(QRectF(14, 5, 3, 3));
    wheel(p, {4.5, 16}, 2.3);
    wheel(p, {10, 16}, 2.3);
    wheel(p, {15.5, 16}, 2.3);
}

void plane(QPainter &p, const QColor &colour, bool large)
{
    use(p, colour, colour.darker(180));
    // Half the wing span, applied to both sides of x 10: 9.5 takes the tips to 0.5 and 19.5. The
    // corners run down the right side and back up the left, mirrored like 11.3 and 8.7, so those
    // off the axis must change in pairs.
    const double span = large ? 9.5 : 8.5;
    p.drawPolygon(polygon({{10, 1}, {11.3, 3}, {11.3, 7.5}, {10 + span, large ? 11 : 9.5}, {10 + span, large ? 12.5 : 11},
                           {11.3, 10.5}, {11.3, 15}, {14, 17.5}, {14, 18.8}, {10, 17.8}, {6, 18.8}, {6, 17.5},
                           {8.7, 15}, {8.7, 10.5}, {10 - span, large ? 12.5 : 11}, {10 - span, large ? 11 : 9.5},
                           {8.7, 7.5}, {8.7, 3}}));
}

void glider(QPainter &p)
{
    use(p, sky, sky.darker(180));
    p.drawPolygon(polygon({{0.5, 8}, {19.5, 8}, {19.5, 9.6}, {0.5, 9.6}}));
    p.drawPolygon(polygon({{9.3, 3}, {10.7, 3}, {10.7, 16}, {9.3, 16}}));
    p.drawPolygon(polygon({{6.5, 15.5}, {13.5, 15.5}, {13.5, 17}, {6.5, 17}}));
}

void helicopter(QPainter &p, const QColor &colour)
{
    line(p, ink, 1.5, {1.5, 4}, {17, 4});
    line(p, ink, 1.5, {9.5, 4}, {9.5, 7});
    use(p, colour, colour.darker(170));
    // Comes after the mast, whose foot at y 7 it hides, since the cabin's top is at 6.5.
    p.drawEllipse(QRectF(4, 6.5, 10, 7.5));
    p.drawPolygon(polygon({{13, 9}, {19, 8.5}, {19, 10.5}, {13, 11.5}}));
    use(p, lightBlue, QColor());
    p.drawEllipse(QRectF(5, 7.5, 4, 3.5));
    line(p, ink, 1.2, {5, 16.5}, {13, 16.5});
    line(p, ink, 1.0, {7, 14}, {7, 16.5});
    line(p, ink, 1.0, {11, 14}, {11, 16.5});
}

void balloon(QPainter &p)
{
    use(p, red, darkRed);
    p.drawEllipse(QRectF(3.5, 0.5, 13, 13));
    use(p, yellow, QColor());
    p.drawEllipse(QRectF(7.5, 1, 5, 12));
    line(p, ink, 0.8, {6, 12}, {8.5, 16});
    line(p, ink, 0.8, {14, 12}, {11.5, 16});
    // Covers the ends of both ropes, which run to y 16 while the basket starts at 15.5.
    use(p, brown, ink);
    p.drawRect(QRectF(8, 15.5, 4, 3));
}

void shuttle(QPainter &p)
{
    use(p, lightGrey, ink);
    p.drawPolygon(polygon({{10, 0.5}, {12, 4}, {12.5, 10}, {18, 16}, {18, 18}, {2, 18}, {2, 16}, {7.5, 10}, {8, 4}}));
    use(p, ink, QColor());
    p.drawPolygon(polygon({{10, 0.5}, {11.3, 3}, {8.7, 3}}));
    line(p, ink, 1.0, {10, 13}, {10, 18});
}

void satellite(QPainter &p)
{
    use(p, sky, navy);
    p.drawRect(QRectF(0.5, 6.5, 6, 7));
    p.drawRect(QRectF(13.5, 6.5, 6, 7));
    line(p, ink, 1.0, {6.5, 10}, {13.5, 10});
    // Drawn over the strut, so only 1 of it shows on each side, from 6.5 to 7.5 and from 12.5 to
    // 13.5.
    use(p, yellow, ink);
    p.drawRect(QRectF(7.5, 7, 5, 6));
    line(p, ink, 1.0, {10, 7}, {10, 3});
    use(p, ink, QColor());
    p.drawEllipse(QPointF(10, 2.5), 1.3, 1.3);
}

void crash(QPainter &p)
{
    // The plane goes first so that the mark lies across it.
    plane(p, lightGrey, false);
    xMark(p, red);
}

void ship(QPainter &p, const QColor &hull, const QColor &top)
{
    use(p, top, top.darker(170));
    p.drawRect(QRectF(6.5, 6.5, 7, 4));
    use(p, red, ink);
    p.drawRect(QRectF(9, 3, 2.5, 3.5));
    use(p, hull, hull.darker(170));
    p.drawPolygon(polygon({{0.5, 10.5}, {19.5, 10.5}, {16.5, 16}, {3, 16}}));
    waves(p, 17.2, blue);
}

void yacht(QPainter &p)
{
    line(p, ink, 1.2, {10, 1}, {10, 13});
    use(p, paper, ink);
    p.drawPolygon(polygon({{10.8, 1.5}, {18, 12}, {10.8, 12}}));
    use(p, red, darkRed);
    p.drawPolygon(polygon({{9.2, 3}, {9.2, 12}, {3, 12}}));
    use(p, navy, QColor());
    p.drawPolygon(polygon({{1.5, 13}, {18.5, 13}, {16, 16}, {4, 16}}));
    waves(p, 17.5, blue);
}

void canoe(QPainter &p)
{
    line(p, brown.darker(130), 1.5, {5, 3}, {15, 15});
    use(p, QColor(0xC0, 0x70, 0x30), brown.darker(150));
    QPainterPath hull;
    // Two curves between the same ends make a closed crescent: in the middle the lower one reaches
    // 14.5 and the upper one 11.5. It comes after the slanted line and hides the part that crosses
    // it.
    hull.moveTo(0.5, 10);
    hull.quadTo(10, 19, 19.5, 10);
    hull.quadTo(10, 13, 0.5, 10);
    p.drawPath(hull);
    use(p, ink, QColor());
    p.drawEllipse(QPointF(9, 7.5), 1.6, 1.6);
}

void buoy(QPainter &p)
{
    use(p, red, darkRed);
    p.drawPolygon(polygon({{7, 13}, {8.5, 4}, {11.5, 4}, {13, 13}}));
    use(p, paper, QColor());
    p.drawRect(QRectF(7.8, 7.5, 4.4, 2));
    line(p, ink, 1.0, {10, 4}, {10, 1});
    use(p, yellow, ink);
    p.drawEllipse(QPointF(10, 1.8), 1.2, 1.2);
    waves(p, 14.5, blue);
}

void waves(QPainter &p, double top, const QColor &colour)
{
    QPainterPath path;
    path.moveTo(0.5, top);
    // x runs 0.5, 5.5, 10.5 and 15.5: four waves of 5 that end at 20.5. top is their middle line,
    // and control points 1.5 off it give a height of 0.75.
    for (double x = 0.5; x < 19; x += 5) {
        path.quadTo(x + 1.25, top - 1.5, x + 2.5, top);
        path.quadTo(x + 3.75, top + 1.5, x + 5, top);
    }
    // The invalid fill keeps drawPath() from filling the bows of the waves.
    use(p, QColor(), colour, 1.3);
    p.drawPath(path);
}

} // namespace z7::shapes
