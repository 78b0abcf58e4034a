#pragma once

#include "symbols/aprssymbol.h"

#include <QImage>
#include <QPixmap>
#include <QRect>

namespace z7 {

// The two symbol sheets: a grid of 16 by 6 cells at a pitch of 21 pixels
// with 1-pixel grid lines, one 20 by 20 pictogram per cell. Code c sits in
// cell c - 33, row by row from the top left; the last row holds 14.
inline constexpr int symbolSize = 20;
inline constexpr int sheetPitch = 21;
inline constexpr int sheetColumns = 16;
inline constexpr int sheetRows = 6;
inline constexpr int sheetWidth = sheetColumns * sheetPitch + 1;   // 337
inline constexpr int sheetHeight = sheetRows * sheetPitch + 1;     // 127

// The pictogram's rectangle on a sheet; an empty rectangle for a character
// that is no symbol code.
QRect sheetCellRect(QChar code);

// The sheet of the primary or the alternate table (24-bit colour), drawn on
// first use and kept.
const QImage &symbolSheet(SymbolCell::Sheet sheet);

// DrawSymbol: the 20 by 20 picture of a symbol, white made transparent, with
// an overlay character written over it in bold black; a null image where
// symbolCell() names no cell.
QImage drawSymbol(QChar table, QChar code);

// The glyphs of the two table buttons, "/" and "\"; their pure green takes
// the button's caption colour.
QPixmap tableButtonGlyph(bool alternate);

} // namespace z7
