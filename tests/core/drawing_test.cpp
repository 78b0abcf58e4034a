/*
 * Checks the drawing helpers by painting small images and reading single pixels on both sides of
 * each expected border. The helpers that take a QPainter go through paint, the flood fill and
 * colour replacement change a QImage directly, and the shading and edge snapping are plain
 * calculations.
 */
#include "core/drawing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The amount 25 is 0x19. Darker: 0xFF - 0x19 = 0xE6, 0xB7 - 0x19 = 0x9E, 0x20 - 0x19 = 0x07.
// Lighter: 0xFF would overflow and stays, the others become 0xD0 and 0x39. Taking 0x40 from
// smaller channels stops at 0.
TEST(ShadeColor, ClampsEveryChannel)
{
    EXPECT_EQ(shadeColor(false, QColor(0xFF, 0xB7, 0x20), 25), QColor(0xE6, 0x9E, 0x07));
    EXPECT_EQ(shadeColor(true, QColor(0xFF, 0xB7, 0x20), 25), QColor(0xFF, 0xD0, 0x39));
    EXPECT_EQ(shadeColor(false, QColor(0x10, 0x20, 0x30), 0x40), QColor(0, 0, 0));
}

TEST(ShadeColor, UsesOnlyTheLowByteOfTheAmount)
{
    // 300 - 256 = 44.
    EXPECT_EQ(shadeColor(true, QColor(0, 0, 0), 300), QColor(44, 44, 44));
}

// Runs draw on a white canvas, so a pixel that still reads white was not touched.
QImage paint(const std::function<void(QPainter &)> &draw)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

TEST(FillSplit, DividesAtHalfTheRightCoordinate)
{
    const QImage image = paint([](QPainter &p) { fillSplitLeftRight(p, QRect(4, 0, 12, 10), Qt::red, Qt::blue); });
    // Right edge is 16 (exclusive), so the split is at x = 8, not the centre 10.
    EXPECT_EQ(image.pixelColor(7, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(8, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(15, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(16, 5), QColor(Qt::white));
    // Row 10 is the first below the rectangle, which covers rows 0 to 9.
    EXPECT_EQ(image.pixelColor(8, 10), QColor(Qt::white));
}

TEST(FillSplit, DividesAtHalfTheBottomCoordinate)
{
    // The bottom is 10, so the split is at row 5. With a top of 0 this is also the middle.
    const QImage image = paint([](QPainter &p) { fillSplitTopBottom(p, QRect(0, 0, 10, 10), Qt::red, Qt::blue); });
    EXPECT_EQ(image.pixelColor(3, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 9), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 10), QColor(Qt::white));
}

TEST(Frame3D, TopRightAndBottomLeftCornersBelongToTheLowerEdge)
{
    QRect rect(2, 2, 10, 8);
    // frame3D changes rect itself, so a caller can draw the next frame or the content into what is
    // left. The outer ring covers x 2 to 11 and y 2 to 9, the second x 3 to 10 and y 3 to 8.
    const QImage image = paint([&](QPainter &p) { frame3D(p, rect, Qt::red, Qt::blue, 2); });
    EXPECT_EQ(rect, QRect(4, 4, 6, 4));   // shrunk by the width
    EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(11, 2), QColor(Qt::blue));   // top-right
    EXPECT_EQ(image.pixelColor(2, 9), QColor(Qt::blue));    // bottom-left
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::red));     // second ring
    EXPECT_EQ(image.pixelColor(10, 8), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));   // inside stays
    EXPECT_EQ(image.pixelColor(12, 2), QColor(Qt::white));  // outside stays
}

TEST(Frame3D, InvalidColourLeavesItsEdges)
{
    QRect rect(0, 0, 10, 10);
    // The first colour belongs to the left and top edges. A default QColor is invalid, so these
    // stay white while the right and bottom edges are still drawn.
    const QImage image = paint([&](QPainter &p) { frame3D(p, rect, QColor(), Qt::blue, 1); });
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(9, 9), QColor(Qt::blue));
}

TEST(FloodFill, FillsTheFourConnectedAreaOfTheSeedColourOnly)
{
    // A diagonal line of black pixels: a 4-connected fill does not pass it.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The line runs from (0, 7) to (7, 0). Points with x + y below 7 lie on the seed's side, so
    // (6, 0) is filled while (4, 4) is not.
    for (int i = 0; i < 8; ++i)
        image.setPixel(i, 7 - i, qRgb(0, 0, 0));
    floodFill(image, QPoint(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(6, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 4), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(7, 7), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(4, 4), QColor(Qt::white));

    // x = 8 is one past the last column.
    floodFill(image, QPoint(8, 0), QColor(Qt::blue));   // outside: nothing happens
    EXPECT_EQ(image.pixelColor(7, 7), QColor(Qt::white));
}

TEST(FloodFill, TilesAPatternFromTheImageOrigin)
{
    QImage image(10, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QImage tile(2, 2, QImage::Format_RGB32);
    tile.fill(qRgb(0, 0, 0xFF));
    tile.setPixel(0, 0, qRgb(0xFF, 0, 0));
    // The seed has odd coordinates on purpose: a pattern laid from the seed would put blue at (0,
    // 0). Counted from the image's corner, points with both coordinates even, such as (8, 4), are
    // red.
    floodFill(image, QPoint(5, 3), tile);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 0), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(8, 4), QColor(Qt::red));
    image.fill(Qt::white);
    // A point is divided by 2 before the pattern is looked up: (2, 1) gives pattern pixel (1, 0),
    // blue, and (4, 5) gives (2, 2), which wraps to (0, 0), red.
    floodFill(image, QPoint(0, 0), tile, 2);   // each pattern pixel 2 by 2
    EXPECT_EQ(image.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 1), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(4, 5), QColor(Qt::red));
}

TEST(ReplaceBitmapColor, ChangesOnlyTheOldColour)
{
    QImage image(3, 1, QImage::Format_RGB32);
    image.setPixel(0, 0, qRgb(0, 0xFF, 0));
    // One step away from the old colour, so it shows that the match is exact.
    image.setPixel(1, 0, qRgb(0, 0xFE, 0));
    image.setPixel(2, 0, qRgb(0, 0xFF, 0));
    replaceBitmapColor(image, qRgb(0, 0xFF, 0), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x12, 0x34, 0x56));
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0xFE, 0));
    EXPECT_EQ(image.pixel(2, 0), qRgb(0x12, 0x34, 0x56));
}

// The window is 697 by 637, so its last fitting position is 1024 - 697 = 327 and 768 - 637 = 131.
// From 323 it moves to 327, from 140 back to 131. The distance of 10 itself still snaps, from
// inside or outside, and both axes are treated separately.
TEST(SnapToEdges, PullsEdgesWithinTheDistanceOntoTheArea)
{
    const QRect area(0, 0, 1024, 768);
    struct Case
    {
        QPoint at;
        QPoint expected;
    };
    const Case cases[] = {
        {{5, 100}, {0, 100}},        // left edge close: snaps
        {{-10, 100}, {0, 100}},      // 10 outside still snaps
        {{11, 100}, {11, 100}},      // 11 away: stays
        {{100, 3}, {100, 0}},        // top
        {{100, 50}, {100, 50}},      // nowhere near an edge
        {{1024 - 697 - 4, 100}, {1024 - 697, 100}},   // right edge
        {{100, 768 - 637 + 9}, {100, 768 - 637}},     // bottom edge
        {{-4, -4}, {0, 0}},          // a corner snaps both ways
    };
    for (const Case &c : cases)
        EXPECT_EQ(snapToEdges(QRect(c.at, QSize(697, 637)), area, 10), c.expected) << c.at.x() << "," << c.at.y();
}

} // namespace
} // namespace z7
