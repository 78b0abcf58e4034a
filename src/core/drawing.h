#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QPainter;
class QWidget;

namespace z7 {

// Each channel raised (lighten) or lowered by the low 8 bits of amount,
// clamped to 0..255.
QColor shadeColor(bool lighten, const QColor &color, int amount);

// Two-colour fills for the owner-drawn controls. The dividing line lies at
// half of the right (bottom) coordinate, not at the centre of the rectangle.
// Right and bottom are exclusive, as on every fill here.
void fillSplitLeftRight(QPainter &painter, const QRect &rect, const QColor &left, const QColor &right);
void fillSplitTopBottom(QPainter &painter, const QRect &rect, const QColor &top, const QColor &bottom);

// A bevelled frame `width` pixels wide: topLeft along the top and left edges,
// bottomRight along the bottom and right edges (which also take the top-right
// and bottom-left corners). An invalid colour leaves its edges unpainted.
// The rectangle shrinks by the width on every side.
void frame3D(QPainter &painter, QRect &rect, const QColor &topLeft, const QColor &bottomRight, int width);

// A one-pixel outline along the rectangle's outermost pixels.
void frameRect(QPainter &painter, const QRect &rect, const QColor &color);

// Every pixel of colour `from` (alpha included) becomes `to`.
void replaceBitmapColor(QImage &image, QRgb from, QRgb to);

// Fills the 4-connected area of the seed pixel's colour, in device pixels.
// A seed outside the image fills nothing.
void floodFill(QImage &image, const QPoint &seed, const QColor &color);
// The same with a tiled pattern whose origin is the image's top-left corner;
// each pattern pixel covers scale by scale device pixels.
void floodFill(QImage &image, const QPoint &seed, const QImage &pattern, int scale = 1);

// Moves window so that its bottom-right corner lies on anchor's.
void placeBottomRight(const QWidget &anchor, QWidget &window);

// Where a window whose frame would be `frame` lands when each of its edges
// at most `distance` pixels from the matching edge of `area` is pulled onto it.
QPoint snapToEdges(const QRect &frame, const QRect &area, int distance);

} // namespace z7
