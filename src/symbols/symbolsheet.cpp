/*
 * Paints the two symbol sheets once and cuts single pictures out of them. symbolSheet() keeps both
 * sheets for the life of the program, and drawSymbol() copies a cell, writes the overlay on the
 * copy and then clears the white. Painting and cutting both take their rectangle from
 * sheetCellRect(), so they agree on where a code sits.
 */
#include "symbols/symbolsheet.h"

#include "symbols/symbolart.h"

#include <QPainter>

namespace z7 {

namespace {
QImage paintSheet(SymbolCell::Sheet sheet)
{
    QImage image(sheetWidth, sheetHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(0xC0, 0xC0, 0xC0));
    // The loop includes sheetColumns itself for the closing line: 16 * 21 = 336, the last pixel
    // column of a sheet 337 wide.
    for (int column = 0; column <= sheetColumns; ++column)
        p.drawLine(column * sheetPitch, 0, column * sheetPitch, sheetHeight - 1);
    for (int row = 0; row <= sheetRows; ++row)
        p.drawLine(0, row * sheetPitch, sheetWidth - 1, row * sheetPitch);
    // Turned on after the grid, so the grid lines stay one sharp pixel wide.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (int number = 1; number <= symbolCount; ++number) {
        const QChar code = symbolCode(number);
        const QRect cell = sheetCellRect(code);
        p.save();
        // The clip is set before the origin moves because the cell is in sheet coordinates. It
        // keeps a shape that overshoots out of the grid lines and the neighbouring cells.
        p.setClipRect(cell);
        p.translate(cell.topLeft());
        const char latin = static_cast<char>(code.unicode());
        if (sheet == SymbolCell::Primary)
            paintPrimarySymbol(p, latin);
        else
            paintAlternateSymbol(p, latin);
        p.restore();
    }
    return image;
}
} // namespace

QRect sheetCellRect(QChar code)
{
    const int number = symbolNumber(code);
    if (number == 0)
        return {};
    // Code "A" is 65, so k is 32: column 0, row 2, and the rectangle starts at (1, 43). The + 1
    // steps over the grid line.
    const int k = number - 1;
    return {sheetPitch * (k % sheetColumns) + 1, sheetPitch * (k / sheetColumns) + 1, symbolSize, symbolSize};
}

const QImage &symbolSheet(SymbolCell::Sheet sheet)
{
    static const QImage primary = paintSheet(SymbolCell::Primary);
    static const QImage alternate = paintSheet(SymbolCell::Alternate);
    return sheet == SymbolCell::Alternate ? alternate : primary;
}

QImage drawSymbol(QChar table, QChar code)
{
    const SymbolCell cell = symbolCell(table, code);
    if (cell.sheet == SymbolCell::None)
        return {};
    // The sheet has no alpha channel, so the copy is converted before pixels can be made
    // transparent; the kept sheet is not touched.
    QImage picture = symbolSheet(cell.sheet).copy(sheetCellRect(cell.code)).convertToFormat(QImage::Format_ARGB32);
    if (!cell.overlay.isNull()) {
        QPainter p(&picture);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(8);
        p.setFont(font);
        p.setPen(Qt::black);
        const QFontMetrics metrics(font);
        const QString text(cell.overlay);
        const int left = 10 - metrics.horizontalAdvance(text) / 2;
        const int top = 10 - metrics.height() / 2;
        // drawText() takes the baseline, hence the ascent added to the top of the centred line.
        p.drawText(left, top + metrics.ascent(), text);
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            // The mask leaves alpha out of the comparison. Near-white pixels from smoothed edges
            // do not match and stay opaque.
            if ((line[x] & 0xFFFFFFU) == 0xFFFFFFU)
                line[x] = 0;
        }
    }
    return picture;
}

QPixmap tableButtonGlyph(bool alternate)
{
    QPixmap glyph(10, 16);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(QPen(QColor(0, 255, 0), 2, Qt::SolidLine, Qt::FlatCap));
    if (alternate)
        p.drawLine(1, 1, 9, 15);
    else
        p.drawLine(9, 1, 1, 15);
    return glyph;
}

} // namespace z7
