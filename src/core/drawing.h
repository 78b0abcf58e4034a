#pragma once

#include <QColor>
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

// Moves window so that its bottom-right corner lies on anchor's.
void placeBottomRight(const QWidget &anchor, QWidget &window);

} // namespace z7
