/*
 * Draws the program's pictures from outlines and gradients, so they can be painted at any size.
 * The paint routines share one signature, which lets renderPicture() turn any of them into a
 * pixmap. Those that change the painter's state save and restore it around their work; the helper
 * paintBadge() does not and relies on its callers for that.
 */
#include "core/appicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace z7 {

namespace {
const QColor badgeRed(0xE8, 0x10, 0x18);
const QColor badgeRedDark(0xA8, 0x00, 0x08);
const QColor waveBlue(0x1E, 0x64, 0xC8);

// "Z7" as outlines on a grid 20 units wide and 14 high, slanted like an
// italic, so that the mark does not depend on the fonts installed.
QPainterPath z7Mark()
{
    QPainterPath path;
    path.addPolygon(QPolygonF({{0, 0}, {9, 0}, {9, 2.4}, {3.4, 11.6}, {9, 11.6}, {9, 14}, {0, 14}, {0, 11.6},
                               {5.6, 2.4}, {0, 2.4}, {0, 0}}));
    path.addPolygon(QPolygonF({{11, 0}, {20, 0}, {20, 2.4}, {15.6, 14}, {12.9, 14}, {17.1, 2.4}, {11, 2.4}, {11, 0}}));
    path.setFillRule(Qt::WindingFill);
    QTransform slant;
    // y grows downwards, so the shear moves the foot left by 0.18 * 14 = 2.52 units; the shift of
    // 2.5 brings it back to about 0.
    slant.shear(-0.18, 0);
    slant.translate(0, 0);
    return slant.map(path).translated(2.5, 0);
}

void paintBadge(QPainter &painter, const QRectF &box)
{
    const qreal side = std::min(box.width(), box.height());
    // A box wider than high gets the badge at its left edge; a higher one has it centred
    // vertically.
    const QRectF square(box.x(), box.y() + (box.height() - side) / 2, side, side);
    QLinearGradient face(square.topLeft(), square.bottomLeft());
    face.setColorAt(0, badgeRed.lighter(118));
    face.setColorAt(1, badgeRed);
    const qreal radius = side / 5;
    // Side 48 gives a pen of 2; below 18 it stays at 0.75 so that small icons keep their outline.
    const qreal pen = std::max(side / 24, 0.75);
    painter.setPen(QPen(badgeRedDark, pen));
    painter.setBrush(face);
    // A stroke lies half on each side of its path, so the inset of half a pen keeps it inside the
    // square.
    painter.drawRoundedRect(square.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), radius, radius);

    const QPainterPath mark = z7Mark();
    const QRectF markBox = mark.boundingRect();
    const qreal scale = side * 0.70 / markBox.width();
    QTransform place;
    // The scaling set last is applied to the points first, which is why the mark's centre is
    // multiplied by scale here.
    place.translate(square.center().x() - markBox.center().x() * scale,
                    square.center().y() - markBox.center().y() * scale);
    place.scale(scale, scale);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(place.map(mark));
}
} // namespace

void paintAppIcon(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintBadge(painter, box);
    painter.restore();
}

void paintLogo(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Designed on 104 by 62 units, scaled to fit the box.
    const qreal scale = std::min(box.width() / 104, box.height() / 62);
    // Puts the design's centre (52,31) on the box's centre. A box of 208 by 200 gives scale 2 and
    // shares the spare height above and below.
    painter.translate(box.center().x() - 52 * scale, box.center().y() - 31 * scale);
    painter.scale(scale, scale);

    paintBadge(painter, QRectF(4, 7, 48, 48));
    // The middle of the badge's right edge, 4 + 48 = 52, from which the arcs spread.
    const QPointF source(52, 31);
    painter.setBrush(Qt::NoBrush);
    const qreal radii[] = {12, 24, 36};
    for (int i = 0; i < 3; ++i) {
        QColor colour = waveBlue;
        colour.setAlphaF(1.0 - 0.25 * i);
        painter.setPen(QPen(colour, 4.5, Qt::SolidLine, Qt::RoundCap));
        const qreal r = radii[i];
        // Qt counts angles in sixteenths of a degree: from -45 over 90 degrees is a quarter circle
        // open to the right. The alpha falls from 1 to 0.75 and 0.5 outwards.
        painter.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    painter.restore();
}

void paintTransferIcon(QPainter &painter, const QRectF &box)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(box.width(), box.height()) / 24;
    painter.translate(box.center().x() - 12 * s, box.center().y() - 12 * s);
    painter.scale(s, s);
    painter.setPen(QPen(waveBlue.darker(130), 1));
    painter.setBrush(QColor(0xDD, 0xEC, 0xFF));
    painter.drawEllipse(QRectF(0.5, 0.5, 23, 23));
    painter.setPen(Qt::NoPen);
    painter.setBrush(waveBlue);
    painter.drawPolygon(QPolygonF({{4, 9}, {10, 4}, {10, 7.5}, {19, 7.5}, {19, 10.5}, {10, 10.5}, {10, 14}}));
    painter.setBrush(badgeRed);
    // The first arrow turned by half a circle about (12,12): its tip (4,9) becomes (20,15). Change
    // both together to keep the symmetry.
    painter.drawPolygon(QPolygonF({{20, 15}, {14, 10}, {14, 13.5}, {5, 13.5}, {5, 16.5}, {14, 16.5}, {14, 20}}));
    painter.restore();
}

void paintTitlePicture(QPainter &painter, const QRectF &box)
{
    QLinearGradient shade(box.topLeft(), box.bottomLeft());
    shade.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    shade.setColorAt(0.55, QColor(0xF0, 0xF0, 0xF0));
    shade.setColorAt(1, QColor(0xE2, 0xE2, 0xE2));
    painter.fillRect(box, shade);
}

QPixmap renderPicture(void (*paint)(QPainter &, const QRectF &), const QSize &size, qreal devicePixelRatio)
{
    // The size is in logical units: 32 at a ratio of 2 makes 64 pixels, while the routine still
    // paints in a box of 32. Ratio and fill come before the painter, and a new pixmap's content is
    // undefined until filled.
    QPixmap pixmap(size * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

QPixmap appIcon(int size, qreal devicePixelRatio)
{
    return renderPicture(paintAppIcon, QSize(size, size), devicePixelRatio);
}

QIcon appWindowIcon()
{
    QIcon icon;
    // Each size is painted anew, not scaled down from a large one, so the minimum pen width takes
    // effect at 16.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addPixmap(appIcon(size));
    return icon;
}

} // namespace z7
