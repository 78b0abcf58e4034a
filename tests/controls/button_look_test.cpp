// How the flat button looks in each state, checked on the pixels that make
// the look: face, bevel rings, border, focus frame, caption colour and place.
#include "controls/mybutton.h"
#include "support/pixels.h"

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace z7 {
namespace {

using test::grabImage;
using test::pixelText;
using test::rgbText;

// The three colours differ from each other in every channel, and the channels within each differ
// too, so a mixed-up colour or swapped red and blue shows in the comparison.
const QRgb face = qRgb(0x80, 0x90, 0xA0);
const QRgb down = qRgb(0x60, 0xA0, 0xE0);
const QRgb border = qRgb(0x11, 0x22, 0x33);

// Fixes all that the pixel checks depend on. The size of 75 by 25 puts the middle at (37, 12), and
// the tests below use coordinates worked out from it. The text colour is set because the default
// palette depends on the platform's theme.
void prepare(TMyButton &button)
{
    button.resize(75, 25);
    button.setColor(QColor(face));
    button.setColorDown(QColor(down));
    button.setColorBorder(QColor(border));
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, Qt::black);
    button.setPalette(palette);
}

// Delivers the enter event directly, so the hover state does not depend on where the real mouse
// pointer is. sendEvent returns after the button has handled it.
void hover(TMyButton &button)
{
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&button, &enter);
}

// One row: setup brings a prepared button into a state, and the six colours are what must then be
// found at the sampled points. On the 75 by 25 button the lower point is (73, 23) and the corner
// (73, 1).
struct BevelCase
{
    const char *name;
    std::function<void(TMyButton &)> setup;
    QRgb face;     // middle of the button
    QRgb ring0;    // (1, 1): the outer bevel ring inside the border
    QRgb ring1;    // (2, 2)
    QRgb ring2;    // (3, 3): the third ring of the raised bevel, or the focus frame
    QRgb lower;    // (w - 2, h - 2): bottom-right bevel
    QRgb corner;   // (w - 2, 1): the top-right corner belongs to the dark edge
};

// Colours worked out by hand from the face colour 8090A0: lighter and darker
// by 50 for the edges, lighter by 40 under the mouse, darker by 25 (edges 25
// either side) when disabled.
const QRgb light = qRgb(0xB2, 0xC2, 0xD2);
// Red as an example: 0x80 is 128, and 128 - 50 = 78, which is 0x4E.
const QRgb dark = qRgb(0x4E, 0x5E, 0x6E);
const QRgb hoverFace = qRgb(0xA8, 0xB8, 0xC8);
const QRgb hoverLight = qRgb(0xDA, 0xEA, 0xFA);
const QRgb hoverDark = qRgb(0x76, 0x86, 0x96);
// Red again: 128 - 25 = 103, or 0x67. The edges lie 25 either side of that, at 78 and 128, so
// offDark equals dark and offLight equals face. A disabled button is told from an enabled one by
// its face, not by its edges.
const QRgb offFace = qRgb(0x67, 0x77, 0x87);
const QRgb offDark = qRgb(0x4E, 0x5E, 0x6E);
const QRgb offLight = qRgb(0x80, 0x90, 0xA0);
// The down colour has its own dark edge, 50 below it: red goes from 0x60 (96) to 0x2E (46).
const QRgb downDark = qRgb(0x2E, 0x6E, 0xAE);

const BevelCase bevelCases[] = {
    {"raised", [](TMyButton &) {}, face, light, light, face, dark, dark},
    {"hover lightens", hover, hoverFace, hoverLight, hoverLight, hoverFace, hoverDark, hoverDark},
    {"disabled darkens", [](TMyButton &b) { b.setEnabled(false); }, offFace, offLight, offLight, offFace, offDark, offDark},
    {"disabled forgets hover",
     [](TMyButton &b) {
         // Hover and disabling are tried in both orders, here and in the next row, as the hover
         // state may be set before or after; both must end in the plain disabled look.
         hover(b);
         b.setEnabled(false);
     },
     offFace, offLight, offLight, offFace, offDark, offDark},
    {"disabled ignores hover",
     [](TMyButton &b) {
         b.setEnabled(false);
         hover(b);
     },
     offFace, offLight, offLight, offFace, offDark, offDark},
    {"held: two dark rings", [](TMyButton &b) { QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5)); }, face, dark, face,
     face, dark, dark},
    {"down painted: down colour, two dark rings", [](TMyButton &b) { b.setDown(true); }, down, downDark, down, down,
     downDark, downDark},
    {"down not painted looks raised",
     [](TMyButton &b) {
         b.setPaintDown(false);
         b.setDown(true);
     },
     face, light, light, face, dark, dark},
    {"checker clicked down",
     [](TMyButton &b) {
         // A whole click, press and release, leaves a checker down, and it must then look just
         // like a button put down with setDown(true).
         b.setChecker(true);
         QTest::mouseClick(&b, Qt::LeftButton);
     },
     down, downDark, down, down, downDark, downDark},
};

TEST(FlatButtonLook, BevelFaceAndBorderInEveryState)
{
    for (const BevelCase &c : bevelCases) {
        SCOPED_TRACE(c.name);
        // A new button for each row, so that a hover or a press still held in one row cannot reach
        // the next.
        TMyButton button;
        prepare(button);
        c.setup(button);
        const QImage image = grabImage(button);
        const int w = image.width();
        const int h = image.height();
        EXPECT_EQ(pixelText(image, w / 2, h / 2), rgbText(c.face));
        EXPECT_EQ(pixelText(image, 1, 1), rgbText(c.ring0));
        EXPECT_EQ(pixelText(image, 2, 2), rgbText(c.ring1));
        EXPECT_EQ(pixelText(image, 3, 3), rgbText(c.ring2));
        EXPECT_EQ(pixelText(image, w - 2, h - 2), rgbText(c.lower));
        EXPECT_EQ(pixelText(image, w - 2, 1), rgbText(c.corner));
        // The border is the same in each state: the four corner pixels and the middle of the top
        // edge are checked in every row.
        for (const QPoint p : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1), QPoint(w / 2, 0)})
            EXPECT_EQ(pixelText(image, p.x(), p.y()), rgbText(border)) << "border at " << p.x() << "," << p.y();
    }
}

TEST(FlatButtonLook, FocusFrameLiesJustInsideTheBevel)
{
    TMyButton button;
    prepare(button);
    button.show();
    button.activateWindow();
    // A widget has the focus only while its window is active, so the test waits for that before it
    // calls setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&button));
    button.setFocus();
    ASSERT_TRUE(button.hasFocus());
    QEvent leave(QEvent::Leave);   // showing it may have put it under the mouse
    QApplication::sendEvent(&button, &leave);
    QImage image = grabImage(button);
    EXPECT_EQ(pixelText(image, 3, 3), rgbText(border));
    // (71, 21) is the point opposite (3, 3), at w - 4 and h - 4. With the bevel still light at (2,
    // 2) and the face back at (4, 4), the frame is one pixel wide.
    EXPECT_EQ(pixelText(image, 71, 21), rgbText(border));
    EXPECT_EQ(pixelText(image, 2, 2), rgbText(light));
    EXPECT_EQ(pixelText(image, 4, 4), rgbText(face));

    button.setTabStop(false);   // no tab stop, no focus frame
    image = grabImage(button);
    EXPECT_EQ(pixelText(image, 3, 3), rgbText(face));
}

// The darkest pixel of the caption area: the colour of the caption's strokes.
QRgb captionColour(const QImage &image)
{
    QRgb darkest = 0xFFFFFFFFU;
    // The margin of 4 leaves out border, bevel and focus frame, which fill pixels 0 to 3. The
    // border colour 112233 is darker than the caption of a disabled button and would otherwise be
    // taken for it.
    for (int y = 4; y < image.height() - 4; ++y) {
        for (int x = 4; x < image.width() - 4; ++x) {
            if (qGray(image.pixel(x, y)) < qGray(darkest))
                darkest = image.pixel(x, y);
        }
    }
    return darkest;
}

TEST(FlatButtonLook, CaptionIsCentredInTheFontColourAndDarkWhenDisabled)
{
    TMyButton button(QStringLiteral("HIH"));
    prepare(button);
    QFont font = button.font();
    // Bold strokes at 14 pixels are wide enough to hold pixels in the full text colour, not only
    // blended edge pixels. HIH is symmetric both ways, so the middle of its ink is the middle of
    // the text.
    font.setPixelSize(14);
    font.setBold(true);
    button.setFont(font);

    QImage image = grabImage(button);
    EXPECT_EQ(rgbText(captionColour(image)), rgbText(qRgb(0, 0, 0)));
    // 67 by 17 is the button less 4 pixels on each side. The ink should centre on (37, 12); 2
    // pixels are allowed for differences between fonts.
    const QRect ink = test::inkBox(image, QRect(4, 4, 67, 17), face);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 37, 2);
    EXPECT_NEAR(ink.center().y(), 12, 2);

    button.setEnabled(false);
    image = grabImage(button);
    EXPECT_EQ(rgbText(captionColour(image)), rgbText(offDark));
}

TEST(FlatButtonLook, CaptionMovesOnePixelRightAndDownWhileHeld)
{
    TMyButton button(QStringLiteral("OK"));
    prepare(button);
    const QRect up = test::inkBox(grabImage(button), QRect(4, 4, 67, 17), face);
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Taken between press and release, while the button is still held. The grab after the release
    // shows that the caption goes back to its first place.
    const QRect held = test::inkBox(grabImage(button), QRect(4, 4, 67, 17), face);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Two empty boxes would say nothing about a movement, so the caption must have left ink first.
    ASSERT_FALSE(up.isEmpty());
    EXPECT_EQ(held, up.translated(1, 1));
    EXPECT_EQ(test::inkBox(grabImage(button), QRect(4, 4, 67, 17), face), up);
}

TEST(FlatButtonLook, GlyphGreenTakesTheCaptionColourAndItsCornerColourIsTransparent)
{
    // 9 by 9 without alpha: white background (the bottom-left pixel), a green
    // 3 by 3 middle and one red pixel that stays red.
    QImage picture(9, 9, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 3; y < 6; ++y)
        for (int x = 3; x < 6; ++x)
            picture.setPixel(x, y, qRgb(0, 0xFF, 0));
    picture.setPixel(1, 1, qRgb(0xFF, 0, 0));

    TMyButton button;
    prepare(button);
    button.setCaptionBitmap(QPixmap::fromImage(picture));
    // Integer division gives 37 - 4 = 33 and 12 - 4 = 8, so the glyph covers (33, 8) to (41, 16)
    // and its middle pixel falls on the button's middle.
    const QPoint origin(75 / 2 - 9 / 2, 25 / 2 - 9 / 2);
    QImage image = grabImage(button);
    EXPECT_EQ(pixelText(image, origin.x() + 4, origin.y() + 4), rgbText(qRgb(0, 0, 0)));
    EXPECT_EQ(pixelText(image, origin.x() + 1, origin.y() + 1), rgbText(qRgb(0xFF, 0, 0)));
    // The bottom-left pixel of the picture, whose colour marks what is transparent: white in the
    // picture, but the face must show through.
    EXPECT_EQ(pixelText(image, origin.x(), origin.y() + 8), rgbText(face));

    // The glyph follows the state like a caption: its green part turns to the disabled text
    // colour, and the transparent part shows the darkened face.
    button.setEnabled(false);
    image = grabImage(button);
    EXPECT_EQ(pixelText(image, origin.x() + 4, origin.y() + 4), rgbText(offDark));
    EXPECT_EQ(pixelText(image, origin.x(), origin.y() + 8), rgbText(offFace));
}

} // namespace
} // namespace z7
