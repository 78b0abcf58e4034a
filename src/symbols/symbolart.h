#pragma once

class QPainter;

namespace z7 {

// The pictogram of one symbol code ("!".."~") of the primary or the
// alternate table, painted into the 20 by 20 cell at the painter's origin
// on a white ground.
void paintPrimarySymbol(QPainter &p, char code);
void paintAlternateSymbol(QPainter &p, char code);

} // namespace z7
