#include "core/drawing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(ShadeColor, ClampsEveryChannel)
{
    EXPECT_EQ(shadeColor(false, QColor(0xFF, 0xB7, 0x20), 25), QColor(0xE6, 0x9E, 0x07));
    EXPECT_EQ(shadeColor(true, QColor(0xFF, 0xB7, 0x20), 25), QColor(0xFF, 0xD0, 0x39));
    EXPECT_EQ(shadeColor(false, QColor(0x10, 0x20, 0x30), 0x40), QColor(0, 0, 0));
}

TEST(ShadeColor, UsesOnlyTheLowByteOfTheAmount)
{
    EXPECT_EQ(shadeColor(true, QColor(0, 0, 0), 300), QColor(44, 44, 44));
}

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
    EXPECT_EQ(image.pixelColor(8, 10), QColor(Qt::white));
}

TEST(FillSplit, DividesAtHalfTheBottomCoordinate)
{
    const QImage image = paint([](QPainter &p) { fillSplitTopBottom(p, QRect(0, 0, 10, 10), Qt::red, Qt::blue); });
    EXPECT_EQ(image.pixelColor(3, 4), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(3, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 9), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 10), QColor(Qt::white));
}

} // namespace
} // namespace z7
