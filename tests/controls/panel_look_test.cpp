// How the panel looks: bevels (rounded and square), the flood fill from the
// seed point, the two-tone glow, background pictures and border lines.
#include "controls/mypanel.h"
#include "support/pixels.h"
#include "support/scripteddialogs.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace z7 {
namespace {

using test::grabImage;
using test::pixelText;
using test::rgbText;

// The test sets own and fill on the panel. The bevel shades and the black of the border lines are
// not set in this file, so checks against white, grey and black also pin the panel's default
// colours.
const QRgb own = qRgb(0x33, 0x66, 0x99);     // Color
const QRgb fill = qRgb(0xF0, 0xF0, 0xF0);    // ColorFill
const QRgb white = qRgb(0xFF, 0xFF, 0xFF);   // Color3DLight
const QRgb grey = qRgb(0x80, 0x80, 0x80);    // Color3DDark
const QRgb black = qRgb(0, 0, 0);

// An 8 by 8 pattern: red on the left half, blue on the right.
QPixmap pattern()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0xFF));
    // The temporary painter ends with this statement, so painting is finished before the image is
    // converted to a pixmap.
    QPainter(&image).fillRect(0, 0, 4, 8, QColor(0xFF, 0, 0));
    return QPixmap::fromImage(image);
}

struct Pixel
{
    int x;
    int y;
    QRgb colour;
};

// One row of the table. setup runs after the size, Color and ColorFill are set, so a row may
// replace them; an empty setup shows the plain panel.
struct PanelCase
{
    const char *name;
    QSize size;
    std::function<void(TMyPanel &)> setup;
    std::vector<Pixel> pixels;
};

const PanelCase panelCases[] = {
    {"rounded raised bevel: light outline, corners in Color, fill inside",
     {60, 40},
     [](TMyPanel &p) { p.setBevels(TMyPanel::Bevel::Raised, TMyPanel::Bevel::None, 1); },
     {{0, 0, own}, {1, 0, own}, {0, 1, own}, {59, 39, own}, {30, 0, white}, {0, 20, white}, {59, 20, white}, {30, 39, white},
      {30, 20, fill}, {2, 20, fill}}},
    {"rounded lowered bevel is dark",
     {60, 40},
     [](TMyPanel &p) { p.setBevels(TMyPanel::Bevel::Lowered, TMyPanel::Bevel::None, 1); },
     {{0, 0, own}, {30, 0, grey}, {59, 20, grey}, {30, 20, fill}}},
    {"square lowered bevel two pixels wide",
     {60, 40},
     [](TMyPanel &p) {
         // Two rings, each one pixel wide: the dark colour holds the left and top edges, the light
         // one the right and bottom. The top-right corner (59, 0) counts to the light side, and
         // the fill begins at (2, 2).
         p.setRoundRect(false);
         p.setBevels(TMyPanel::Bevel::Lowered, TMyPanel::Bevel::None, 2);
     },
     {{0, 0, grey}, {1, 1, grey}, {0, 38, grey}, {59, 39, white}, {58, 38, white}, {59, 0, white}, {2, 2, fill}}},
    {"fill starts inside the inner bevel: the border width keeps Color",
     {60, 40},
     [](TMyPanel &p) {
         // From the left: outer bevel at 0, border width at 1 and 2, inner bevel at 3, fill from
         // 4. On the far side the inner bevel lies at 59 - 3 = 56 across and 39 - 3 = 36 down,
         // where a lowered bevel is light.
         p.setRoundRect(false);
         p.setBevels(TMyPanel::Bevel::Raised, TMyPanel::Bevel::Lowered, 1);
         p.setBorderWidth(2);
     },
     {{0, 0, white}, {1, 1, own}, {2, 2, own}, {3, 3, grey}, {56, 36, white}, {4, 4, fill}, {30, 20, fill}}},
    {"glow: Color above, Color2 below, ColorFill unused",
     {60, 40},
     [](TMyPanel &p) {
         // The height of 40 splits at 20, so row 19 still has Color and row 20 has Color2. Color
         // is changed to white here, which replaces the value the test sets before setup.
         p.setColor(QColor(white));
         p.setColor2(QColor(0xEF, 0xEF, 0xEF));
         p.setGlowPaint(true);
     },
     {{5, 0, white}, {5, 19, white}, {5, 20, qRgb(0xEF, 0xEF, 0xEF)}, {55, 39, qRgb(0xEF, 0xEF, 0xEF)}}},
    {"no bevel: the fill covers the whole panel", {60, 40}, [](TMyPanel &) {}, {{0, 0, fill}, {59, 39, fill}}},
    {"seed (10, 10) outside a 10 by 10 panel: nothing filled", {10, 10}, [](TMyPanel &) {}, {{0, 0, own}, {9, 9, own}}},
    {"seed (10, 10) inside an 11 by 11 panel", {11, 11}, [](TMyPanel &) {}, {{0, 0, fill}, {10, 10, fill}}},
    {"bottom border line only",
     {60, 40},
     [](TMyPanel &p) { p.setPaintBorder(TMyPanel::Bottom); },
     {{0, 39, black}, {30, 39, black}, {59, 39, black}, {30, 0, fill}, {0, 20, fill}, {30, 38, fill}}},
    {"all border lines",
     {60, 40},
     [](TMyPanel &p) { p.setPaintBorder(TMyPanel::AllSides); },
     {{30, 0, black}, {0, 20, black}, {59, 20, black}, {30, 39, black}, {1, 1, fill}}},
    {"tiled background pattern",
     {60, 40},
     [](TMyPanel &p) { p.setBackground(pattern()); },
     {{0, 0, qRgb(0xFF, 0, 0)}, {4, 0, qRgb(0, 0, 0xFF)}, {8, 5, qRgb(0xFF, 0, 0)}, {13, 39, qRgb(0, 0, 0xFF)}}},
    {"stretched background fills the inside",
     {60, 40},
     [](TMyPanel &p) {
         // The bevel takes columns 0 and 59, so the picture is stretched over columns 1 to 58. Its
         // red half therefore starts at 1 and its blue half reaches 58, where tiling would repeat
         // the colours every 8 pixels.
         p.setRoundRect(false);
         p.setBevels(TMyPanel::Bevel::Raised, TMyPanel::Bevel::None, 1);
         p.setBackground(pattern(), true);
     },
     {{0, 0, white}, {1, 20, qRgb(0xFF, 0, 0)}, {58, 20, qRgb(0, 0, 0xFF)}}},
};

TEST(PanelLook, BevelsFillsAndBorders)
{
    for (const PanelCase &c : panelCases) {
        SCOPED_TRACE(c.name);
        TMyPanel panel;
        panel.resize(c.size);
        panel.setColor(QColor(own));
        panel.setColorFill(QColor(fill));
        // This must come after the two setColor calls, or the glow row's white Color would be
        // overwritten by own.
        c.setup(panel);
        const QImage image = grabImage(panel);
        for (const Pixel &p : c.pixels)
            EXPECT_EQ(pixelText(image, p.x, p.y), rgbText(p.colour)) << "at " << p.x << "," << p.y;
    }
}

// A picture 7 pixels wide is refused although it is 20 high, so enough height does not make up for
// the width. The refusal shows in three ways: a false result, one error text that begins with the
// object name, and the earlier pattern still on the panel.
TEST(PanelLook, TooSmallBackgroundIsRefusedAndTheOldOneStays)
{
    // Declared before the panel and therefore destroyed after it, so the pointer given to
    // setDialogs stays valid for the panel's whole life.
    test::ScriptedDialogs dialogs;
    TMyPanel panel;
    panel.setObjectName(QStringLiteral("mpnlSymImg"));
    panel.setDialogs(&dialogs);
    // The size must take in the seed point (10, 10), or no pattern would be drawn at all.
    panel.resize(40, 20);
    ASSERT_TRUE(panel.setBackground(pattern()));
    QPixmap small(7, 20);
    small.fill(Qt::green);
    EXPECT_FALSE(panel.setBackground(small));
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("mpnlSymImg>>> Bitmap muss mindestens 8x8 Pixel sein!")});
    // The pattern repeats every 8 pixels from the left edge: x = 1 falls in its red columns 0 to
    // 3, x = 5 in its blue columns 4 to 7.
    const QImage image = grabImage(panel);
    EXPECT_EQ(pixelText(image, 1, 1), rgbText(qRgb(0xFF, 0, 0)));
    EXPECT_EQ(pixelText(image, 5, 1), rgbText(qRgb(0, 0, 0xFF)));

    // A null pixmap has no size either, but it counts as a request to clear and not as a picture
    // that is too small. The colour seen afterwards is the default ColorFill, since this test sets
    // none.
    EXPECT_TRUE(panel.setBackground(QPixmap()));   // no picture clears it
    EXPECT_EQ(pixelText(grabImage(panel), 1, 1), rgbText(qRgb(0xF0, 0xF0, 0xF0)));
}

TEST(PanelLook, CaptionFollowsItsAlignment)
{
    TMyPanel panel;
    panel.resize(200, 30);
    panel.setColorFill(QColor(fill));
    panel.setBevels(TMyPanel::Bevel::Raised, TMyPanel::Bevel::None, 2);
    // Black text keeps the ink distinct from the light fill colour that inkBox is given, whatever
    // the desktop's palette is.
    QPalette palette = panel.palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    panel.setPalette(palette);
    // Covers x 2 to 197 and y 7 to 22. Columns 0, 1, 198 and 199 belong to the bevel and would
    // otherwise be taken for ink.
    const QRect inside(2, 7, 196, 16);   // clear of the rounded corners

    panel.setCaption(QStringLiteral("LAN"), Qt::AlignLeft);
    QRect ink = test::inkBox(grabImage(panel), inside, fill);
    ASSERT_FALSE(ink.isEmpty());
    // The tolerance leaves room for the empty space a font puts beside a letter.
    EXPECT_NEAR(ink.left(), 2, 2);   // at x = inset

    panel.setCaption(QStringLiteral("LAN"), Qt::AlignRight);
    ink = test::inkBox(grabImage(panel), inside, fill);
    EXPECT_NEAR(ink.right(), 197, 2);

    panel.setCaption(QStringLiteral("LAN"), Qt::AlignHCenter);
    ink = test::inkBox(grabImage(panel), inside, fill);
    EXPECT_NEAR(ink.center().x(), 100, 2);
    EXPECT_NEAR(ink.center().y(), 15, 3);
}

} // namespace
} // namespace z7
