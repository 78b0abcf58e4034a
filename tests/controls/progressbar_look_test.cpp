// How the progress bar looks: the sunken frame, the bar's length and place in
// every direction, its raised edge, two-tone fills, pattern pictures and the
// percentage text, which is centred in the bar and left out where it does
// not fit.
#include "controls/myprogressbar.h"
#include "support/pixels.h"
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <vector>

namespace z7 {
namespace {

using Direction = TMyProgressBar::Direction;
using test::grabImage;
using test::pixelText;
using test::rgbText;

// The four back and bar colours are set by prepare. White and grey are the control's defaults and
// swap places: the sunken frame is grey at the left and top, the raised bar is white there.
const QRgb back = qRgb(0xC0, 0xC0, 0xC0);
const QRgb back2 = qRgb(0x40, 0x40, 0x40);
const QRgb barFill = qRgb(0x30, 0x80, 0xFF);
const QRgb barFill2 = qRgb(0x10, 0x30, 0x60);
const QRgb white = qRgb(0xFF, 0xFF, 0xFF);   // Color3DLight
const QRgb grey = qRgb(0x80, 0x80, 0x80);    // Color3DDark

// Puts a bar into a known state before a test changes single settings. The minimum, maximum and
// direction stay at their defaults, so position counts on the default range; a test that wants
// another range sets it afterwards.
void prepare(TMyProgressBar &bar, QSize size, int border, int position)
{
    bar.resize(size);
    bar.setBorder(border);
    bar.setBackColors(QColor(back), QColor(back2));
    bar.setBarColors(QColor(barFill), QColor(barFill2));
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the text's height independent of the screen's resolution, which the
    // checks on room and centring need.
    font.setPixelSize(11);
    bar.setFont(font);
    QPalette palette = bar.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    bar.setPalette(palette);
    bar.setPosition(position);
}

// Where the percentage text was drawn: the pixels that change when it is
// switched off. Empty when no text was drawn.
QRect textBox(TMyProgressBar &bar)
{
    bar.setShowPercent(true);
    const QImage with = grabImage(bar);
    bar.setShowPercent(false);
    const QImage without = grabImage(bar);
    // The percentage is left switched on, whatever it was before the call.
    bar.setShowPercent(true);
    return test::differenceBox(with, without);
}

struct Pixel
{
    int x;
    int y;
    QRgb colour;
};

// One row of the table. length runs along the direction, so it is a width for the horizontal bars
// and a height for the vertical ones. The 0 in textCentre is a marker, so a text centred on x = 0
// cannot be described.
struct BarCase
{
    const char *name;
    QSize size;
    int border;
    int position;
    Direction direction;
    bool glow;
    int length;            // the bar's length in pixels
    int textCentre;        // x of the text's centre; 0: no text
    std::vector<Pixel> pixels;
};

// How the numbers arise: with border 2 a width of 104 leaves 104 - 4 = 100, half of it is 50, so
// the bar covers columns 2 to 51 and its text centres on 2 + 25 = 27. From right to left, 25 % of
// 200 is 50, which covers columns 150 to 199. From bottom to top, 30 % of 100 covers rows 70 to
// 99.
const BarCase barCases[] = {
    {"50 % of 433: 216.5 rounds to the even 216, text centred on 108",
     {433, 20}, 0, 50, Direction::LeftRight, false, 216, 108,
     {{0, 10, white}, {1, 2, barFill}, {214, 2, barFill}, {215, 10, grey}, {216, 10, back}, {432, 10, white}, {300, 0, grey}}},
    {"position 0: frame and background only, no text",
     {433, 20}, 0, 0, Direction::LeftRight, false, 0, 0,
     {{0, 10, grey}, {10, 0, grey}, {432, 0, white}, {1, 10, back}, {431, 18, back}, {432, 10, white}, {10, 19, white}}},
    {"above the maximum: the whole width and 100%",
     {433, 20}, 0, 150, Direction::LeftRight, false, 433, 216, {{0, 10, white}, {431, 2, barFill}, {432, 10, grey}}},
    {"a bar 10 pixels long has no room for its text",
     {100, 20}, 0, 10, Direction::LeftRight, false, 10, 0, {{9, 10, grey}, {10, 10, back}}},
    {"border 2: the bar is inset, the control keeps its sunken frame",
     {104, 20}, 2, 50, Direction::LeftRight, false, 50, 2 + 25,
     {{0, 10, grey}, {1, 10, back}, {2, 10, white}, {51, 10, grey}, {52, 10, back}, {10, 1, back}, {10, 2, white}}},
    {"right to left grows from the right edge",
     {200, 20}, 0, 25, Direction::RightLeft, false, 50, 175,
     {{149, 10, back}, {150, 10, white}, {199, 10, grey}, {160, 2, barFill}}},
    {"bottom to top grows from the bottom, without text",
     {30, 100}, 0, 30, Direction::BottomTop, false, 30, 0,
     {{15, 69, back}, {15, 70, white}, {15, 99, grey}, {15, 80, barFill}}},
    {"top to bottom grows from the top",
     {30, 100}, 0, 30, Direction::TopBottom, false, 30, 0, {{15, 0, white}, {15, 29, grey}, {15, 30, back}}},
    {"glow: the background splits left and right",
     {200, 20}, 0, 0, Direction::LeftRight, true, 0, 0, {{50, 10, back}, {99, 10, back}, {100, 10, back2}, {150, 10, back2}}},
    {"glow: a horizontal bar splits top and bottom",
     {200, 20}, 0, 100, Direction::LeftRight, true, 200, 100, {{50, 2, barFill}, {50, 9, barFill}, {50, 10, barFill2}, {50, 17, barFill2}}},
    {"glow: a vertical bar splits left and right",
     {30, 100}, 0, 100, Direction::BottomTop, true, 100, 0, {{5, 50, barFill}, {14, 50, barFill}, {15, 50, barFill2}}},
};

TEST(ProgressBarLook, LengthPlaceEdgesAndText)
{
    for (const BarCase &c : barCases) {
        SCOPED_TRACE(c.name);
        TMyProgressBar bar;
        prepare(bar, c.size, c.border, c.position);
        // Set after the position, so the length has to follow the direction in force when it is
        // asked for: 30 % of a 30 by 100 control is 30 along its height, but would be 9 along its
        // width.
        bar.setDirection(c.direction);
        bar.setGlowPaint(c.glow);
        EXPECT_EQ(bar.barLength(), c.length);
        // Taken before textBox, which switches the percentage on and off.
        const QImage image = grabImage(bar);
        for (const Pixel &p : c.pixels)
            EXPECT_EQ(pixelText(image, p.x, p.y), rgbText(p.colour)) << "at " << p.x << "," << p.y;
        const QRect text = textBox(bar);
        if (c.textCentre == 0) {
            EXPECT_TRUE(text.isEmpty()) << "text drawn at " << text.x() << "," << text.y();
            continue;
        }
        // An empty box has no useful centre. A failure here ends the whole test, so the rows after
        // it are not run.
        ASSERT_FALSE(text.isEmpty());
        // The box holds the changed pixels and not the font's line box, so its centre can lie a
        // little off the bar's centre.
        EXPECT_NEAR(text.center().x(), c.textCentre, 1.5);
        EXPECT_NEAR(text.center().y(), c.size.height() / 2, 2.5);
        // The text lies inside the bar.
        const QRect barArea = bar.barRect();
        EXPECT_TRUE(barArea.contains(text)) << "text " << text.x() << ".." << text.right();
    }
}

TEST(ProgressBarLook, TextReadsTheRoundedPercentage)
{
    TMyProgressBar bar;
    prepare(bar, {433, 20}, 0, 50);
    EXPECT_EQ(bar.percentText(), QStringLiteral("50%"));
    // Beyond the default maximum of 100, so the stored position itself is cut to 100, not just the
    // text.
    bar.setPosition(150);
    EXPECT_EQ(bar.position(), 100);
    EXPECT_EQ(bar.percentText(), QStringLiteral("100%"));
    // With a maximum of 3, position 2 is 66.67 % and reads 67%; cutting off the fraction would
    // give 66%.
    bar.setMaximum(3);
    bar.setPosition(2);
    EXPECT_EQ(bar.percentText(), QStringLiteral("67%"));
    // A minimum above the maximum is pulled down to the maximum, here 3.
    bar.setMinimum(200);
    EXPECT_EQ(bar.minimum(), 3);
}

// Each step is worth 10 / 4 = 2.5 pixels. Rounding halves up would give 3 at position 1, and
// cutting off would give 7 at position 3; the expected 2 and 8 rule out both.
TEST(ProgressBarLook, HalvesRoundToTheEvenLength)
{
    TMyProgressBar bar;
    prepare(bar, {10, 20}, 0, 0);
    bar.setMaximum(4);
    const int expected[] = {0, 2, 5, 8, 10};   // 0, 2.5, 5, 7.5, 10
    for (int position = 0; position <= 4; ++position) {
        bar.setPosition(position);
        EXPECT_EQ(bar.barLength(), expected[position]) << "position " << position;
    }
}

TEST(ProgressBarLook, TooShortHeightLeavesTheTextOut)
{
    TMyProgressBar bar;
    // At 50 % the bar is 216 pixels long, which holds the text in the table above, so the height
    // of 8 is what keeps an 11 pixel font out.
    prepare(bar, {433, 8}, 0, 50);
    EXPECT_TRUE(textBox(bar).isEmpty());
}

QPixmap solid(int size, QColor colour)
{
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    return pixmap;
}

// The glow gives the background and the bar two colours each, and a pattern stops where the colour
// of its seed point ends. The second half thus keeps its plain colour.
TEST(ProgressBarLook, PatternsFillTheAreaOfTheirSeedColourOnly)
{
    test::ScriptedDialogs dialogs;
    TMyProgressBar bar;
    bar.setObjectName(QStringLiteral("pbarHttp"));
    bar.setDialogs(&dialogs);
    // Position 0 leaves the background uncovered for the first two checks; at 100 the bar hides
    // it.
    prepare(bar, {200, 20}, 0, 0);
    bar.setGlowPaint(true);
    ASSERT_TRUE(bar.setBitmapBack(solid(8, Qt::cyan)));
    ASSERT_TRUE(bar.setBitmapBar(solid(8, Qt::magenta)));

    // The background's pattern covers the left half, where (11, 11) lies.
    QImage image = grabImage(bar);
    EXPECT_EQ(pixelText(image, 50, 10), rgbText(qRgb(0, 0xFF, 0xFF)));
    EXPECT_EQ(pixelText(image, 150, 10), rgbText(back2));

    // The bar's pattern covers its upper half, where its top-left corner lies.
    bar.setPosition(100);
    image = grabImage(bar);
    EXPECT_EQ(pixelText(image, 50, 5), rgbText(qRgb(0xFF, 0, 0xFF)));
    EXPECT_EQ(pixelText(image, 50, 15), rgbText(barFill2));

    // A refused picture leaves the magenta pattern in use, as the last check shows, and the
    // reported text starts with the object name.
    EXPECT_FALSE(bar.setBitmapBar(solid(4, Qt::yellow)));
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("pbarHttp>>> Bitmap muss mindestens 8x8 Pixel sein!")});
    EXPECT_EQ(pixelText(grabImage(bar), 50, 5), rgbText(qRgb(0xFF, 0, 0xFF)));
}

} // namespace
} // namespace z7
