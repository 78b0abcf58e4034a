/*
 * Draws each pictogram as a stack of simple figures in the 20 by 20 cell, back to front, so a
 * later call hides what lies under it and the order of calls is part of the picture. use() sets
 * pen and brush for the figures that follow and line() replaces both, so a colour holds only until
 * the next such call. The painter's state is not restored, and a caller has to set its own pen and
 * brush afterwards.
 */
#include "symbols/symbolpen.h"

#include <QPainterPath>
#include <QtMath>

// Buildings, things, radio gear and living things.
namespace z7::shapes {

using namespace colour;

void house(QPainter &p, const QColor &wall, const QColor &roof)
{
    // Half coordinates put a 1 wide outline on whole pixels when the painter is not scaled: a line
    // at 3.5 covers 3 to 4.
    use(p, wall, ink);
    p.drawRect(QRectF(3.5, 9.5, 13, 9));
    use(p, roof, roof.darker(160));
    p.drawPolygon(polygon({{1, 10.5}, {10, 3}, {19, 10.5}}));
    use(p, brown, QColor());
    p.drawRect(QRectF(8.5, 13, 3, 5.5));
}

void houseAntenna(QPainter &p, bool hf)
{
    house(p, QColor(0xF0, 0xE0, 0xB0), red);
    // The house comes first because both masts stand on its roof: the slope from 10, 3 to 19, 10.5
    // is at about 7.2 where x is 15, and the masts start at 7.
    if (hf) {
        // A wire dipole over the roof.
        line(p, ink, 1.0, {15, 7}, {15, 2.5});
        line(p, ink, 1.0, {4, 3.5}, {15, 2.5});
        line(p, ink, 1.0, {15, 2.5}, {19.5, 3.5});
    } else {
        line(p, ink, 1.2, {15, 7}, {15, 0.5});
        line(p, ink, 1.0, {13, 2}, {17, 2});
        line(p, ink, 1.0, {13, 4}, {17, 4});
    }
}

void building(QPainter &p, const QColor &wall, const QString &text)
{
    use(p, wall, wall.darker(170));
    p.drawRect(QRectF(2.5, 1.5, 15, 17));
    label(p, QRectF(2.5, 1.5, 15, 17), text, paper, text.size() == 1 ? 12 : 8);
}

void church(QPainter &p)
{
    use(p, QColor(0xE8, 0xE0, 0xD0), ink);
    p.drawRect(QRectF(4.5, 10.5, 11, 8));
    use(p, brown, ink);
    p.drawPolygon(polygon({{3, 11}, {10, 5}, {17, 11}}));
    line(p, ink, 1.5, {10, 5}, {10, 0.5});
    line(p, ink, 1.5, {8, 2.5}, {12, 2.5});
    use(p, brown.darker(130), QColor());
    p.drawRect(QRectF(8.5, 14, 3, 4.5));
}

void lighthouse(QPainter &p)
{
    use(p, yellow, ink);
    p.drawRect(QRectF(7.5, 1.5, 5, 3));
    use(p, paper, ink);
    p.drawPolygon(polygon({{7, 5}, {13, 5}, {14.5, 18.5}, {5.5, 18.5}}));
    use(p, red, QColor());
    // The bands end inside the slanted sides: at y 8 the tower's left side is at about 6.7 and the
    // band starts at 7.4, so the ink outline stays visible.
    p.drawPolygon(polygon({{7.4, 8}, {12.6, 8}, {13, 11}, {7, 11}}));
    p.drawPolygon(polygon({{6.6, 14}, {13.4, 14}, {13.8, 17}, {6.2, 17}}));
    line(p, yellow, 1.0, {4.5, 2}, {1, 1});
    line(p, yellow, 1.0, {15.5, 2}, {19, 1});
}

void tent(QPainter &p)
{
    use(p, green, green.darker(170));
    p.drawPolygon(polygon({{10, 2.5}, {19, 17.5}, {1, 17.5}}));
    use(p, QColor(0x10, 0x50, 0x18), QColor());
    p.drawPolygon(polygon({{10, 8}, {13, 17.5}, {7, 17.5}}));
    line(p, ink, 1.0, {0.5, 18}, {19.5, 18});
}

void tree(QPainter &p)
{
    use(p, brown, QColor());
    p.drawRect(QRectF(8.5, 11, 3, 8));
    use(p, green, green.darker(160));
    p.drawEllipse(QPointF(10, 7.5), 7, 6.5);
}

void pump(QPainter &p)
{
    use(p, red, darkRed);
    p.drawRoundedRect(QRectF(3.5, 2.5, 9, 16), 1.5, 1.5);
    use(p, lightBlue, ink);
    p.drawRect(QRectF(5.5, 4.5, 5, 4));
    // The invalid fill matters: drawPath() would otherwise fill the area between the curve and the
    // straight line joining its ends.
    use(p, QColor(), ink, 1.3);
    QPainterPath hose;
    hose.moveTo(12.5, 6);
    hose.quadTo(17.5, 6, 17, 13);
    p.drawPath(hose);
    line(p, ink, 2.0, {17, 13}, {17, 15.5});
}

void cone(QPainter &p)
{
    use(p, orange, orange.darker(160));
    p.drawPolygon(polygon({{10, 1.5}, {15, 16}, {5, 16}}));
    use(p, paper, QColor());
    p.drawPolygon(polygon({{8.6, 6}, {11.4, 6}, {12.1, 8}, {7.9, 8}}));
    p.drawPolygon(polygon({{7.2, 10.5}, {12.8, 10.5}, {13.5, 12.5}, {6.5, 12.5}}));
    use(p, ink, QColor());
    p.drawRect(QRectF(2.5, 16, 15, 2.5));
}

void signpost(QPainter &p)
{
    line(p, brown, 2.0, {10, 8}, {10, 19});
    use(p, green, ink);
    p.drawRect(QRectF(2.5, 2.5, 15, 7));
    label(p, QRectF(2.5, 2.5, 15, 7), QStringLiteral("$"), paper, 7);
}

void box(QPainter &p)
{
    // The three faces meet at 12, 7 and grow darker from front to top to side, which gives the
    // depth.
    use(p, sand, brown);
    p.drawPolygon(polygon({{2, 7}, {12, 7}, {12, 18}, {2, 18}}));
    use(p, sand.darker(115), brown);
    p.drawPolygon(polygon({{2, 7}, {7, 2}, {17, 2}, {12, 7}}));
    use(p, sand.darker(130), brown);
    p.drawPolygon(polygon({{12, 7}, {17, 2}, {17, 13}, {12, 18}}));
}

void cutlery(QPainter &p)
{
    line(p, grey, 1.5, {6, 8}, {6, 18.5});
    for (double x : {4.0, 6.0, 8.0})
        line(p, grey, 1.0, {x, 1.5}, {x, 7});
    line(p, grey, 1.5, {4, 7.5}, {8, 7.5});
    use(p, grey, QColor());
    p.drawPath([] {
        QPainterPath blade;
        blade.moveTo(13, 1.5);
        blade.quadTo(17, 5, 15, 11);
        blade.lineTo(13, 11);
        blade.closeSubpath();
        return blade;
    }());
    line(p, grey, 1.8, {14, 11}, {14, 18.5});
}

void island(QPainter &p)
{
    use(p, sand, brown);
    QPainterPath land;
    land.moveTo(2, 15);
    land.quadTo(10, 7, 18, 15);
    land.closeSubpath();
    p.drawPath(land);
    // The trunk starts on top of the hill: a curve from y 15 to 15 with its control point at 7
    // rises only halfway, to 11.
    line(p, brown, 1.5, {10, 11}, {11, 3.5});
    use(p, green, QColor());
    p.drawEllipse(QRectF(5.5, 2, 6, 3));
    p.drawEllipse(QRectF(10.5, 2, 6, 3));
    waves(p, 16.5, blue);
}

void tower(QPainter &p)
{
    use(p, QColor(), ink, 1.2);
    p.drawPolyline(polygon({{5.5, 19}, {10, 5}, {14.5, 19}}));
    p.drawLine(QPointF(7.5, 13), QPointF(12.5, 13));
    p.drawLine(QPointF(8.5, 9.5), QPointF(11.5, 9.5));
    use(p, red, QColor());
    p.drawEllipse(QPointF(10, 4), 1.6, 1.6);
    use(p, QColor(), red, 1.0);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // spans 20 to 70 and 110 to 160 degrees mirror each other, and their box is centred on the red
    // dot at 10, 4.
    p.drawArc(QRectF(4, -2, 12, 12), 20 * 16, 50 * 16);
    p.drawArc(QRectF(4, -2, 12, 12), 110 * 16, 50 * 16);
}

void dish(QPainter &p)
{
    use(p, lightGrey, ink);
    QPainterPath bowl;
    bowl.moveTo(2, 3);
    bowl.quadTo(4, 14, 15, 14);
    bowl.closeSubpath();
    p.drawPath(bowl);
    // Closing the path drew the chord from 15, 14 to 2, 3 as the opening of the bowl; this line
    // starts at its middle, 8.5, 8.5.
    line(p, ink, 1.0, {8.5, 8.5}, {14, 3.5});
    use(p, ink, QColor());
    p.drawEllipse(QPointF(14, 3.5), 1.3, 1.3);
    line(p, ink, 2.0, {8, 12}, {8, 18.5});
    line(p, ink, 1.5, {4, 18.5}, {12, 18.5});
}

void yagi(QPainter &p)
{
    line(p, ink, 1.5, {10, 7}, {10, 19});
    line(p, ink, 1.3, {2, 7}, {18, 7});
    for (double x : {3.5, 7.5, 12.5, 16.5})
        line(p, blue, 1.3, {x, 3}, {x, 11});
}

void handset(QPainter &p)
{
    use(p, ink, QColor());
    QPainterPath path;
    path.moveTo(3, 6);
    path.quadTo(10, 1, 17, 6);
    path.lineTo(15, 9.5);
    path.lineTo(12, 8);
    path.quadTo(10, 7, 8, 8);
    path.lineTo(5, 9.5);
    path.closeSubpath();
    p.drawPath(path);
    use(p, grey, ink);
    p.drawRoundedRect(QRectF(4.5, 10.5, 11, 8), 2, 2);
    use(p, lightGrey, QColor());
    // The keys start at x 6.5, 9.2 and 11.9, and the last ends at 13.5, which leaves 2 to the
    // body's side as on the left.
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(6.5 + col * 2.7, 12 + row * 2.6, 1.6, 1.6));
    }
}

void microphone(QPainter &p)
{
    use(p, grey, ink);
    p.drawRoundedRect(QRectF(7, 1.5, 6, 10), 3, 3);
    use(p, QColor(), ink, 1.3);
    // Half a turn from 180 degrees is the lower half of the ellipse; its lowest point, 10, 14, is
    // where the stand begins.
    p.drawArc(QRectF(4.5, 4, 11, 10), 180 * 16, 180 * 16);
    line(p, ink, 1.5, {10, 14}, {10, 18});
    line(p, ink, 1.5, {6, 18.5}, {14, 18.5});
}

void monitor(QPainter &p, bool withAntenna)
{
    if (withAntenna) {
        line(p, ink, 1.0, {10, 5}, {6, 0.5});
        line(p, ink, 1.0, {10, 5}, {14, 0.5});
    }
    use(p, grey, ink);
    p.drawRoundedRect(QRectF(1.5, 4.5, 17, 12), 1.5, 1.5);
    use(p, lightBlue, QColor());
    p.drawRect(QRectF(3, 6, 14, 9));
    use(p, green, QColor());
    p.drawPolygon(polygon({{3, 15}, {8, 9}, {12, 13}, {14, 11}, {17, 15}}));
    use(p, yellow, QColor());
    p.drawEllipse(QPointF(13.5, 8.3), 1.4, 1.4);
    line(p, ink, 1.5, {6, 18.5}, {14, 18.5});
}

void server(QPainter &p)
{
    // Units 5 high at a pitch of 6 leave gaps of 1, and the last ends at 18.5.
    for (int i = 0; i < 3; ++i) {
        use(p, QColor(0x50, 0x58, 0x68), ink);
        p.drawRect(QRectF(3.5, 1.5 + i * 6, 13, 5));
        use(p, lightGreen, QColor());
        p.drawRect(QRectF(5, 3.5 + i * 6, 2, 1.5));
        // 6.0 keeps the sum a double: an int variable in the braces of a QPointF would be a
        // narrowing conversion and not compile.
        line(p, lightGrey, 1.0, {9, 4 + i * 6.0}, {15, 4 + i * 6.0});
    }
}

void grid(QPainter &p, const QColor &fill)
{
    use(p, fill, fill.darker(200), 1.2);
    p.drawRect(QRectF(2.5, 2.5, 15, 15));
    for (double at : {7.5, 12.5}) {
        p.drawLine(QPointF(at, 2.5), QPointF(at, 17.5));
        p.drawLine(QPointF(2.5, at), QPointF(17.5, at));
    }
}

void area(QPainter &p)
{
    // Set by hand because use() only makes solid pens.
    p.setPen(QPen(purple, 1.5, Qt::DashLine));
    p.setBrush(QColor(0xE8, 0xD8, 0xF0));
    p.drawRect(QRectF(2.5, 2.5, 15, 15));
    use(p, purple, QColor());
    p.drawEllipse(QPointF(10, 10), 2.5, 2.5);
}

void node(QPainter &p)
{
    const QPointF centre(10, 10);
    for (const QPointF end : {QPointF(3, 3.5), QPointF(17, 3.5), QPointF(10, 18)}) {
        // Each link is drawn before the circle at its end, and the hub after the loop covers the
        // three inner ends.
        line(p, ink, 1.3, centre, end);
        use(p, sky, ink);
        p.drawEllipse(end, 2.3, 2.3);
    }
    use(p, orange, ink);
    p.drawEllipse(centre, 3.5, 3.5);
}

void eye(QPainter &p)
{
    use(p, paper, ink, 1.3);
    QPainterPath almond;
    // Control points at y 1 and 19 pull the lids only to 5.5 and 14.5, so the iris, from 6 to 14,
    // fits just inside.
    almond.moveTo(1, 10);
    almond.quadTo(10, 1, 19, 10);
    almond.quadTo(10, 19, 1, 10);
    p.drawPath(almond);
    use(p, sky, QColor());
    p.drawEllipse(QPointF(10, 10), 4, 4);
    use(p, ink, QColor());
    p.drawEllipse(QPointF(10, 10), 1.8, 1.8);
}

void jogger(QPainter &p)
{
    use(p, ink, QColor());
    p.drawEllipse(QPointF(12, 3), 2.2, 2.2);
    use(p, QColor(), ink, 2.0);
    // This line and both legs share the point 9, 11.5, so moving it means changing all three.
    p.drawPolyline(polygon({{11, 6}, {9, 11.5}}));
    p.drawPolyline(polygon({{9, 11.5}, {12.5, 14}, {11, 18.5}}));
    p.drawPolyline(polygon({{9, 11.5}, {6, 15}, {2.5, 15}}));
    p.drawPolyline(polygon({{5.5, 9}, {8, 6.5}, {11, 6}, {13.5, 9}, {16.5, 8}}));
}

void horse(QPainter &p)
{
    use(p, brown, brown.darker(160));
    p.drawEllipse(QRectF(3, 7, 11, 5.5));
    p.drawPolygon(polygon({{11.5, 8.5}, {14, 3}, {18.5, 5.5}, {18, 7}, {15, 6.5}, {14, 10}}));
    use(p, QColor(), brown.darker(130), 1.5);
    // The legs start at y 11, inside the belly, whose edge is at about 11.5 at the outermost legs,
    // so no gap shows.
    for (double x : {4.5, 6.5, 11.0, 12.8})
        p.drawLine(QPointF(x, 11), QPointF(x, 18));
    p.drawLine(QPointF(3.3, 8), QPointF(1, 13));
}

void flame(QPainter &p, const QRectF &box)
{
    // Maps fractions of the box to cell coordinates, with y 0 at the top, so the flame scales with
    // the box: in a box of 10 by 10 at 5, 5 the point 0.5, 1 becomes 10, 15.
    const auto at = [&box](double x, double y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    QPainterPath outer;
    outer.moveTo(at(0.5, 1));
    outer.cubicTo(at(0, 1), at(0, 0.6), at(0.25, 0.45));
    outer.cubicTo(at(0.3, 0.6), at(0.4, 0.6), at(0.45, 0.5));
    outer.cubicTo(at(0.35, 0.3), at(0.55, 0.1), at(0.6, 0));
    outer.cubicTo(at(0.65, 0.2), at(1.05, 0.45), at(0.95, 0.75));
    outer.cubicTo(at(0.9, 0.95), at(0.7, 1), at(0.5, 1));
    use(p, red, darkRed);
    p.drawPath(outer);
    use(p, yellow, QColor());
    p.drawEllipse(QRectF(at(0.35, 0.6), at(0.7, 0.97)));
}

void scoutEmblem(QPainter &p, const QColor &colour)
{
    use(p, colour, colour.darker(160));
    p.drawEllipse(QRectF(7, 1, 6, 13));
    p.drawEllipse(QRectF(1.5, 6, 7, 7));
    p.drawEllipse(QRectF(11.5, 6, 7, 7));
    p.drawRect(QRectF(5, 13, 10, 2.5));
    p.drawPolygon(polygon({{8.5, 15.5}, {11.5, 15.5}, {10, 19}}));
}

void badge(QPainter &p)
{
    // star() puts its inner corners at 0.45 of 9.5, about 4.3 from the centre, so the disc of
    // radius 2.5 stays clear of them. Both figures must keep the same centre.
    star(p, yellow, {10, 10.5}, 9.5);
    use(p, navy, QColor());
    p.drawEllipse(QPointF(10, 10.5), 2.5, 2.5);
}

// Keeps to the top of the cell, y 0.5 to 4.5, which leaves the rest to another figure.
void roofDish(QPainter &p)
{
    use(p, lightGrey, ink);
    QPainterPath bowl;
    bowl.moveTo(4, 0.5);
    bowl.quadTo(5, 4.5, 10, 4.5);
    bowl.closeSubpath();
    p.drawPath(bowl);
}

} // namespace z7::shapes
