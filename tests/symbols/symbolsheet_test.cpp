/*
 * Checks the two symbol sheets and the pictures cut from them. The helpers reach a cell by its
 * number: symbolCode turns it into a character, sheetCellRect into a rectangle, and the copy from
 * symbolSheet is the picture. The grid test fixes the geometry, and cells copied this way then
 * serve as the reference for what drawSymbol returns for a table or overlay character and a code.
 */
#include "symbols/symbolsheet.h"

#include <QSet>

#include <gtest/gtest.h>

namespace z7 {
namespace {

QImage cell(SymbolCell::Sheet sheet, int number)
{
    return symbolSheet(sheet).copy(sheetCellRect(symbolCode(number)));
}

QImage whiteCell()
{
    // Size and format match those of a copied cell, because QImage's comparison takes both into
    // account besides the pixels.
    QImage white(20, 20, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

bool hasOpaqueWhite(const QImage &picture)
{
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // This is white with full alpha, so a white pixel whose alpha is 0 does not count.
            if (picture.pixel(x, y) == 0xFFFFFFFFU)
                return true;
        }
    }
    return false;
}

TEST(SymbolSheet, IsAGridOfSixteenBySixCells)
{
    for (auto sheet : {SymbolCell::Primary, SymbolCell::Alternate}) {
        const QImage &image = symbolSheet(sheet);
        EXPECT_EQ(image.size(), QSize(337, 127));
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        const QRgb line = image.pixel(0, 0);
        EXPECT_NE(line, qRgb(255, 255, 255));
        // y = 60 lies inside a row (2 * 21 + 18) and x = 200 inside a column (9 * 21 + 11), so
        // each sample hits just the line that crosses it.
        for (int at = 0; at < 337; at += 21)
            EXPECT_EQ(image.pixel(at, 60), line) << at;
        for (int at = 0; at < 127; at += 21)
            EXPECT_EQ(image.pixel(200, at), line) << at;
        // The two cells after "~" are empty.
        EXPECT_EQ(image.copy(21 * 14 + 1, 21 * 5 + 1, 20, 20), whiteCell());
        EXPECT_EQ(image.copy(21 * 15 + 1, 21 * 5 + 1, 20, 20), whiteCell());
    }
    EXPECT_EQ(sheetCellRect(u'!'), QRect(1, 1, 20, 20));
    // Codes count from '!': '0' is index 15 and ends the first row, '1' is index 16 and starts the
    // second, '~' is index 93 = 5 * 16 + 13.
    EXPECT_EQ(sheetCellRect(u'0'), QRect(21 * 15 + 1, 1, 20, 20));
    EXPECT_EQ(sheetCellRect(u'1'), QRect(1, 22, 20, 20));
    EXPECT_EQ(sheetCellRect(u'~'), QRect(21 * 13 + 1, 21 * 5 + 1, 20, 20));
    EXPECT_TRUE(sheetCellRect(u' ').isNull());
}

TEST(SymbolSheet, EveryPictogramIsItsOwn)
{
    for (auto sheet : {SymbolCell::Primary, SymbolCell::Alternate}) {
        QSet<QByteArray> seen;
        for (int number = 1; number <= symbolCount; ++number) {
            const QImage picture = cell(sheet, number);
            const QByteArray bytes(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes());
            EXPECT_FALSE(seen.contains(bytes)) << "symbol " << number << " repeats another";
            seen.insert(bytes);
            EXPECT_NE(picture, whiteCell()) << "symbol " << number << " is empty";
        }
    }
    // Symbols of the same name differ between the tables.
    for (int number : {3, 6, 30, 55, 85, 86})
        EXPECT_NE(cell(SymbolCell::Primary, number), cell(SymbolCell::Alternate, number)) << number;
}

TEST(DrawSymbol, CutsTheCellWithWhiteMadeTransparent)
{
    const QImage house = drawSymbol(u'/', u'-');
    ASSERT_EQ(house.size(), QSize(20, 20));
    EXPECT_EQ(house.format(), QImage::Format_ARGB32);
    EXPECT_FALSE(hasOpaqueWhite(house));
    EXPECT_EQ(qAlpha(house.pixel(0, 0)), 0);
    const QImage sheetCell = cell(SymbolCell::Primary, 13);
    // A sheet pixel reads as opaque, so equality also proves that this pixel is not white and kept
    // its colour.
    EXPECT_EQ(house.pixel(10, 15), sheetCell.pixel(10, 15));
    EXPECT_EQ(drawSymbol(u'\\', u'-').pixel(10, 15), cell(SymbolCell::Alternate, 13).pixel(10, 15));
}

TEST(DrawSymbol, WritesTheOverlayInBlackInTheMiddle)
{
    const QImage plain = drawSymbol(u'\\', u'>');
    const QImage overlaid = drawSymbol(u'5', u'>');
    ASSERT_FALSE(overlaid.isNull());
    EXPECT_FALSE(hasOpaqueWhite(overlaid));
    int changed = 0;
    int black = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            if (overlaid.pixel(x, y) == plain.pixel(x, y))
                continue;
            ++changed;
            // The overlay may touch only a box of 10 by 12 pixels in the middle; a changed pixel
            // outside it means the symbol itself was altered.
            EXPECT_TRUE(x >= 5 && x < 15 && y >= 4 && y < 16) << x << "," << y;
            if (qGray(overlaid.pixel(x, y)) < 60)
                ++black;
        }
    }
    EXPECT_GT(changed, 8);
    EXPECT_GT(black, 4);
    EXPECT_NE(drawSymbol(u'6', u'>'), overlaid);
    EXPECT_EQ(drawSymbol(u'5', u'!'), drawSymbol(u'/', u'~'));
    EXPECT_TRUE(drawSymbol(u'*', u'>').isNull());
    EXPECT_TRUE(drawSymbol(u'/', u' ').isNull());
}

} // namespace
} // namespace z7
