/*
 * Drives the editor's symbol page through its real widgets: a test loads a value, works buttons,
 * edits and slider by clicks and keys, and reads back the widgets, the composed text and the value
 * that OK stores. A value is an optional "a" for the alternate table, a symbol number from 1 to 94
 * and, for the alternate table, an optional overlay character, as in "a30 5". The number is the
 * symbol's ASCII code less 32, so "-" (45) is 13 and "~" (126) is 94. The tests share one editor
 * per fixture, and a later load starts from what an earlier one left.
 */
#include "controls/mypanel.h"
#include "controls/numberedit.h"
#include "editorfixture.h"
#include "symbols/symbolpage.h"
#include "symbols/symbolsheet.h"

#include <QLabel>
#include <QSlider>
#include <QTest>

namespace z7 {
namespace {

const QString symbolKey = QStringLiteral("PACket APRS SYmbol");

class SymbolPageTest : public test::EditorTest
{
protected:
    void load(const char *value) { open(symbolKey, QLatin1String(value)); }
    QLineEdit *code() { return child<QLineEdit>("edtSymCode"); }
    QLineEdit *tableEdit() { return child<QLineEdit>("edtSymTab"); }
    TNumberEdit *number() { return child<TNumberEdit>("nedtSymNr"); }
    QSlider *slider() { return child<QSlider>("tbarSymCode"); }
    QString label(const char *name) { return child<QLabel>(name)->text(); }
    // Comparing two QImages also compares their formats, so the pixmap's image is brought to a
    // fixed one before it meets the result of drawSymbol.
    QImage picture(const char *name) { return child<QLabel>(name)->pixmap().toImage().convertToFormat(QImage::Format_ARGB32); }
    QColor panelColour(const char *name) { return child<TMyPanel>(name)->grab().toImage().pixelColor(1, 1); }
    // isHidden tells whether the widget itself was hidden, so the answer does not depend on the
    // window being visible.
    bool shown(const char *name) { return !child<QWidget>(name)->isHidden(); }
    // Not a plain getter: it presses OK first, so the value read back is the one the editor has
    // really stored.
    QString stored()
    {
        button("mbtnOk")->click();
        return valueOf(symbolKey);
    }
};

TEST_F(SymbolPageTest, PrimarySymbolShowsBothTablesWithThePrimaryChosen)
{
    load("13");
    EXPECT_EQ(editor.currentPageName(), QStringLiteral("tabSym"));
    EXPECT_EQ(editor.kindLine(), QStringLiteral("character string (min: 1 / max: 5)"));
    EXPECT_EQ(code()->text(), QStringLiteral("-"));
    EXPECT_EQ(number()->text(), QStringLiteral("13"));
    EXPECT_EQ(slider()->value(), 13);
    EXPECT_TRUE(button("mbtnSym")->isDown());
    EXPECT_FALSE(button("mbtnSymA")->isDown());
    EXPECT_EQ(label("lblSymDes"), QStringLiteral("House QTH (VHF)"));
    EXPECT_EQ(label("lblSymADes"), QStringLiteral("House QTH (HF)"));
    // Both pictures show the same code, 13, and differ only in the table character: "/" for
    // primary, "\" for alternate.
    EXPECT_EQ(picture("imgSym"), drawSymbol(u'/', u'-'));
    EXPECT_EQ(picture("imgSymA"), drawSymbol(u'\\', u'-'));
    // The green panel marks the chosen table, the grey one the other.
    EXPECT_EQ(panelColour("mpnlSymImg"), QColor(155, 255, 130));
    EXPECT_EQ(panelColour("mpnlSymAImg"), QColor(226, 226, 226));
    EXPECT_EQ(label("lblSym"), QStringLiteral("13"));
    EXPECT_EQ(text()->text(), QStringLiteral("13"));
    EXPECT_EQ(stored(), QStringLiteral("13"));
}

TEST_F(SymbolPageTest, AlternateValuesAreComposedInTheirOwnForm)
{
    load("a13");
    EXPECT_TRUE(button("mbtnSymA")->isDown());
    EXPECT_FALSE(button("mbtnSym")->isDown());
    EXPECT_EQ(panelColour("mpnlSymAImg"), QColor(155, 255, 130));
    EXPECT_EQ(label("lblSym"), QStringLiteral("a13"));
    EXPECT_EQ(stored(), QStringLiteral("a13"));

    // An upper-case "A" is understood on loading but comes back in lower case.
    load("A13");
    EXPECT_EQ(stored(), QStringLiteral("a13"));

    // The table buttons act as a radio pair and recompose the value.
    load("a13");
    button("mbtnSym")->click();
    // The second click meets a button that is already down; a plain toggle would release it and
    // leave no table chosen.
    button("mbtnSym")->click();
    EXPECT_TRUE(button("mbtnSym")->isDown());
    EXPECT_FALSE(button("mbtnSymA")->isDown());
    EXPECT_EQ(text()->text(), QStringLiteral("13"));
}

TEST_F(SymbolPageTest, AnOverlayIsWrittenOverTheSymbolsThatTakeOne)
{
    load("a30 5");
    EXPECT_EQ(label("lblSymADes"), QStringLiteral("Car"));
    EXPECT_EQ(tableEdit()->text(), QStringLiteral("5"));
    EXPECT_EQ(picture("imgSymA"), drawSymbol(u'5', u'>'));
    EXPECT_NE(picture("imgSymA"), drawSymbol(u'\\', u'>'));
    EXPECT_EQ(picture("imgSym"), drawSymbol(u'/', u'>'));
    EXPECT_EQ(stored(), QStringLiteral("a30 5"));

    // Symbol 1 takes none: the primary "~" stands in for it.
    load("a1 5");
    EXPECT_EQ(picture("imgSymA"), drawSymbol(u'/', u'~'));
    EXPECT_NE(picture("imgSymA"), drawSymbol(u'\\', u'!'));
    // The overlay changes nothing in the picture here, yet it stays in the value.
    EXPECT_EQ(stored(), QStringLiteral("a1 5"));
}

TEST_F(SymbolPageTest, ASymbolWithoutNamesHidesPicturesAndButtons)
{
    load("2");
    EXPECT_EQ(code()->text(), QStringLiteral("\""));
    for (const char *name : {"mpnlSymImg", "mpnlSymAImg", "mbtnSym", "mbtnSymA"})
        EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(label("lblSymDes"), QString());
    EXPECT_EQ(label("lblSymADes"), QString());
    load("5");   // DX cluster has no alternate symbol
    EXPECT_TRUE(shown("mpnlSymImg"));
    EXPECT_TRUE(shown("mbtnSym"));
    EXPECT_FALSE(shown("mpnlSymAImg"));
    EXPECT_FALSE(shown("mbtnSymA"));
}

TEST_F(SymbolPageTest, NumberCodeAndSliderFollowEachOther)
{
    load("13");
    slider()->setFocus();
    // End takes the slider to its maximum, which must be the last symbol, 94.
    QTest::keyClick(slider(), Qt::Key_End);
    EXPECT_EQ(slider()->value(), 94);
    EXPECT_EQ(number()->text(), QStringLiteral("94"));
    EXPECT_EQ(code()->text(), QStringLiteral("~"));
    EXPECT_EQ(text()->text(), QStringLiteral("94"));

    code()->setFocus();
    QTest::keyClick(code(), '>');
    EXPECT_EQ(number()->text(), QStringLiteral("30"));
    EXPECT_EQ(slider()->value(), 30);
    EXPECT_EQ(code()->selectedText(), QStringLiteral(">"));   // the next key replaces it

    number()->setFocus();
    // Without the selection the digits would join the 30 already there instead of replacing it.
    number()->selectAll();
    QTest::keyClicks(number(), QStringLiteral("62"));
    EXPECT_EQ(code()->text(), QStringLiteral("^"));
    EXPECT_EQ(label("lblSymDes"), QStringLiteral("Large Aircraft"));
    EXPECT_EQ(stored(), QStringLiteral("62"));
}

TEST_F(SymbolPageTest, TheCodeAndTableEditsFilterTheirKeys)
{
    load("a13");
    code()->setFocus();
    // A space would be number 0 (32 less 32), below the first symbol, so the key is dropped and
    // "-" stays.
    QTest::keyClick(code(), ' ');
    EXPECT_EQ(code()->text(), QStringLiteral("-"));

    tableEdit()->setFocus();
    // With no overlay in the value the edit shows "\". A key it refuses leaves that in place, a
    // letter is raised to upper case, and the next accepted key replaces the character without a
    // selection.
    QTest::keyClick(tableEdit(), '*');
    EXPECT_EQ(tableEdit()->text(), QStringLiteral("\\"));
    QTest::keyClick(tableEdit(), 'x');
    EXPECT_EQ(tableEdit()->text(), QStringLiteral("X"));
    EXPECT_EQ(text()->text(), QStringLiteral("a13 X"));
    QTest::keyClick(tableEdit(), '7');
    EXPECT_EQ(text()->text(), QStringLiteral("a13 7"));

    // Emptied and left, the table edit falls back to "\".
    ASSERT_TRUE(QTest::qWaitForWindowActive(&editor));
    // The fallback hangs on the edit losing focus, and focus events need an active window, hence
    // the wait above.
    tableEdit()->setFocus();
    QTest::keyClick(tableEdit(), Qt::Key_Backspace);
    EXPECT_EQ(tableEdit()->text(), QString());
    code()->setFocus();
    EXPECT_EQ(tableEdit()->text(), QStringLiteral("\\"));
    // "\" stands for no overlay, so the value ends after the number.
    EXPECT_EQ(stored(), QStringLiteral("a13"));
}

TEST_F(SymbolPageTest, AValueThePageCannotShowIsKeptUntilASymbolIsPicked)
{
    // Each value fails differently: 99 lies above 94, "*" is no overlay the table edit accepts,
    // and 0 lies below 1. All three must pass through OK unchanged.
    for (const char *value : {"a99", "a13 *", "0"}) {
        load(value);
        EXPECT_TRUE(editor.symbolPage().showsLoadedValueOnly()) << value;
        EXPECT_FALSE(shown("mpnlSymImg")) << value;
        EXPECT_FALSE(shown("mpnlSymAImg")) << value;
        EXPECT_TRUE(label("lblSymDes").contains(QLatin1String(value))) << value;
        EXPECT_EQ(text()->text(), QLatin1String(value));
        EXPECT_EQ(stored(), QLatin1String(value));
    }
    load("a99");
    button("mbtnSymA")->click();
    EXPECT_FALSE(editor.symbolPage().showsLoadedValueOnly());
    EXPECT_TRUE(shown("mpnlSymAImg"));
    // The test leaves open which number the page offers after such a value; it only asks that the
    // stored value agrees with the number shown.
    EXPECT_EQ(stored(), QStringLiteral("a") + number()->text());
}

TEST_F(SymbolPageTest, AnEmptyValueTakesTheSymbolShownBefore)
{
    load("a30 5");
    button("mbtnOk")->click();
    // Only the number 30 carries over from the value before: the alternate table and the overlay 5
    // are dropped, which gives "30".
    load("");
    EXPECT_TRUE(button("mbtnSym")->isDown());
    EXPECT_EQ(text()->text(), QStringLiteral("30"));
    EXPECT_EQ(stored(), QStringLiteral("30"));
}

} // namespace
} // namespace z7
