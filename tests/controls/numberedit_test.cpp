/*
 * Feeds a number field with keys, composed text, inserts and focus changes, and checks which
 * characters stay and when a value out of range is corrected. While typing, only the kind and
 * number of characters are limited; the range is applied later, by checkRange or when the focus
 * moves to another control. Messages go to scripted dialogs, which must be handed to the field
 * before a range check can run, so that the test can read them. Single tests share a fixture,
 * while two tables of cases each drive one parameterised test that builds its own field.
 */
#include "controls/numberedit.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QInputMethodEvent>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// Each test gets an empty field that accepts 1 to 65535. The default of 3000 differs from both
// limits, so a test can tell which of them was filled in.
class TNumberEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        edit.setDialogs(&dialogs);
        edit.setIntMin(1);
        edit.setIntMax(65535);
        edit.setIntDef(3000);
        // Comes last, so the field starts empty whatever the setters before it have written.
        edit.clear();
    }
    // Declared before the field, so it is destroyed after it: the field is given a pointer to it.
    test::ScriptedDialogs dialogs;
    TNumberEdit edit;
};

TEST_F(TNumberEditTest, OnlyDigitsCanBeTyped)
{
    QTest::keyClicks(&edit, QStringLiteral("3a-0.0"));
    EXPECT_EQ(edit.text(), QStringLiteral("300"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("30"));
}

// The limit is the number of digits in the maximum, five for 65535, so the sixth key is refused.
// 70000 is still too large, but that is left to the range check.
TEST_F(TNumberEditTest, NeverLongerThanTheLargestValue)
{
    QTest::keyClicks(&edit, QStringLiteral("700001"));
    EXPECT_EQ(edit.text(), QStringLiteral("70000"));
}

// checkRange returns false when it had to correct the text: 0 becomes 1 and 70000 becomes 65535.
// setText itself lets both values through, and the message names both limits.
TEST_F(TNumberEditTest, OutOfRangeOnLeavingShowsTheMessageAndTakesTheNearerLimit)
{
    edit.setText(QStringLiteral("0"));
    EXPECT_FALSE(edit.checkRange());
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Wert muß zwischen 1 und 65535 liegen!")});
    EXPECT_EQ(edit.text(), QStringLiteral("1"));

    edit.setText(QStringLiteral("70000"));
    EXPECT_FALSE(edit.checkRange());
    EXPECT_EQ(edit.text(), QStringLiteral("65535"));
}

// An empty field is no error: checkRange returns true and fills in the minimum 1, not the default
// 3000.
TEST_F(TNumberEditTest, EmptyFieldTakesTheLowestValueWithoutMessage)
{
    EXPECT_TRUE(edit.checkRange());
    EXPECT_EQ(edit.text(), QStringLiteral("1"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    // The check has just written 1 into the field, so it is emptied again to show that value()
    // alone also reads empty as the minimum.
    edit.clear();
    EXPECT_EQ(edit.value(), 1);
}

// With no maximum set, checkRange has no upper limit and accepts 99. setValue still caps at the
// maximum, so 5 is written as 0.
TEST_F(TNumberEditTest, WithoutMaximumAnyValuePassesButWritesAreCapped)
{
    TNumberEdit open;
    open.setDialogs(&dialogs);
    open.setText(QStringLiteral("99"));
    EXPECT_TRUE(open.checkRange());
    open.setValue(5);
    EXPECT_EQ(open.text(), QStringLiteral("0"));
}

// The hint is put together from the given text, the limits and the default, so all of them are set
// before it is switched on. The maximum 94 has two digits, hence the length of 2.
TEST_F(TNumberEditTest, HintDescribesTheRange)
{
    TNumberEdit symbol;
    symbol.setIntMin(1);
    symbol.setIntMax(94);
    symbol.setIntDef(13);
    symbol.setAutoHintText(QStringLiteral("Symbol Nummer"));
    symbol.setAutoHint(true);
    EXPECT_EQ(symbol.toolTip(), QStringLiteral("Symbol Nummer\n\rBereich: 1...94 - Voreinstellung: 13"));
    EXPECT_EQ(symbol.maxLength(), 2);
}

// One key as the platform delivers it: the key code, its modifiers and the
// text it carries.
struct Key
{
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

// The text and cursor position to start from, the keys sent in order, and the text expected after
// the last one.
struct KeyCase
{
    const char *name;
    const char *before;
    int cursor;
    std::vector<Key> keys;
    const char *after;
};

// GoogleTest finds this overload by the argument's namespace and prints the case's name in
// failures instead of the raw bytes of the struct.
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

class NumberEditKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(NumberEditKeyTest, EditingKeysWorkAndOnlyDigitsAreInserted)
{
    test::ScriptedDialogs dialogs;
    TNumberEdit edit;
    edit.setDialogs(&dialogs);
    edit.setIntMin(1);
    edit.setIntMax(65535);
    edit.setText(QLatin1String(GetParam().before));
    // Has to follow setText, which moves the cursor to the end.
    edit.setCursorPosition(GetParam().cursor);
    for (const Key &key : GetParam().keys) {
        // Built by hand because the text a key carries matters here: Delete must work both with
        // the character 0x7f and with no text at all.
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(&edit, &press);
    }
    EXPECT_EQ(edit.text(), QLatin1String(GetParam().after));
    // Editing alone must not bring up a message, even where the result is out of range, such as
    // 000 with a minimum of 1.
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

const Qt::KeyboardModifiers none = Qt::NoModifier;

// ArrowsThenDelete as an example: from position 4 in 3001 two steps left lead to 2, and Delete
// takes the second zero, leaving 301. The characters of DigitsOfOtherScriptsRefused count as
// numbers in Unicode, so the field has to accept 0 to 9 alone and not whatever QChar calls a
// digit. The names become parts of test names, so they must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, NumberEditKeyTest,
    ::testing::Values(
        KeyCase{"DeleteCarryingDel", "3000", 0, {{Qt::Key_Delete, none, QStringLiteral("\x7f")}}, "000"},
        KeyCase{"DeleteWithoutText", "3000", 0, {{Qt::Key_Delete, none, QString()}}, "000"},
        KeyCase{"Backspace", "3000", 4, {{Qt::Key_Backspace, none, QStringLiteral("\b")}}, "300"},
        KeyCase{"ArrowsThenDelete",
                "3001",
                4,
                {{Qt::Key_Left, none, QString()}, {Qt::Key_Left, none, QString()}, {Qt::Key_Delete, none, QStringLiteral("\x7f")}},
                "301"},
        KeyCase{"HomeThenDigit", "000", 3, {{Qt::Key_Home, none, QString()}, {Qt::Key_4, none, QStringLiteral("4")}}, "4000"},
        KeyCase{"SelectAllThenDigit",
                "3000",
                0,
                {{Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")}, {Qt::Key_7, none, QStringLiteral("7")}},
                "7"},
        KeyCase{"KeypadDigit", "30", 2, {{Qt::Key_5, Qt::KeypadModifier, QStringLiteral("5")}}, "305"},
        KeyCase{"LettersSignsAndBlankRefused",
                "30",
                2,
                {{Qt::Key_A, none, QStringLiteral("a")},
                 {Qt::Key_Minus, none, QStringLiteral("-")},
                 {Qt::Key_Space, none, QStringLiteral(" ")},
                 {Qt::Key_Period, none, QStringLiteral(".")}},
                "30"},
        KeyCase{"DigitsOfOtherScriptsRefused",
                "30",
                2,
                {{0, none, QString(QChar(0x0663))}, {0, none, QString(QChar(0xFF15))}, {0, none, QString(QChar(0x00B2))}},
                "30"},
        KeyCase{"EnterInsertsNothing", "30", 2, {{Qt::Key_Return, none, QStringLiteral("\r")}}, "30"}),
    [](const ::testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

TEST_F(TNumberEditTest, EscapeIsLeftToTheWindow)
{
    edit.setText(QStringLiteral("30"));
    // A new event counts as accepted, so the field has to ignore it explicitly for it to travel on
    // to the parent. The key carries a control character that must not end up in the text either.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QCoreApplication::sendEvent(&edit, &escape);
    EXPECT_FALSE(escape.isAccepted());   // a dialog holding the edit still closes
    EXPECT_EQ(edit.text(), QStringLiteral("30"));
}

TEST_F(TNumberEditTest, ComposedAndPastedTextKeepsOnlyDigits)
{
    edit.setText(QStringLiteral("3"));
    edit.setCursorPosition(1);
    QInputMethodEvent compose;
    compose.setCommitString(QStringLiteral("0"));
    QCoreApplication::sendEvent(&edit, &compose);
    EXPECT_EQ(edit.text(), QStringLiteral("30"));

    // Composed text is filtered character by character: the two that are no digits are dropped,
    // and 0 and 1 go in after 30, giving 3001.
    QInputMethodEvent mixed;
    mixed.setCommitString(QStringLiteral("\u00e90\u02dc1"));   // é, 0, ˜, 1
    QCoreApplication::sendEvent(&edit, &mixed);
    EXPECT_EQ(edit.text(), QStringLiteral("3001"));

    edit.setText(QStringLiteral("3"));
    // An insert is taken whole or not at all, unlike composed text: the x makes the field refuse
    // the 2 as well.
    edit.insert(QStringLiteral("2x"));   // what a paste or a drop does
    EXPECT_EQ(edit.text(), QStringLiteral("3"));
    edit.insert(QStringLiteral("2"));
    EXPECT_EQ(edit.text(), QStringLiteral("32"));
}

// The range check runs when the value is taken: the focus moves to another
// control of the window. Lending the focus to another window or to a
// pop-up menu takes nothing.
struct FocusCase
{
    const char *name;
    std::function<void(QWidget &window, QWidget &other)> leave;
    bool checked;
};

void PrintTo(const FocusCase &c, std::ostream *out)
{
    *out << c.name;
}

class NumberEditFocusTest : public ::testing::TestWithParam<FocusCase>
{
};

TEST_P(NumberEditFocusTest, RangeIsCheckedOnlyWhenTheValueIsTaken)
{
    test::ScriptedDialogs dialogs;
    // Declared after the dialogs, so the window and the field in it are gone before the object the
    // field points to.
    QWidget window;
    // Has no parent yet. Adding it to the window's layout makes it a child of the window, which
    // then deletes it; the same goes for the other edit.
    auto *edit = new TNumberEdit;
    edit->setDialogs(&dialogs);
    edit->setIntMin(1);
    edit->setIntMax(65535);
    auto *other = new QLineEdit;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    edit->clear();
    // 0 may be typed but lies below the minimum of 1, so a range check, if one runs, leaves a
    // message and a changed text.
    QTest::keyClick(edit, Qt::Key_0);

    GetParam().leave(window, *other);
    // Lets pending focus changes and anything put off to the event loop happen first. In the cases
    // without a check, this gives an unwanted message the chance to appear.
    QCoreApplication::processEvents();
    if (GetParam().checked) {
        EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Wert muß zwischen 1 und 65535 liegen!")});
        EXPECT_EQ(edit->text(), QStringLiteral("1"));
        EXPECT_TRUE(test::waitFor([&] { return edit->hasFocus(); }));   // the field asks again
    } else {
        EXPECT_TRUE(dialogs.boxes.isEmpty());
        EXPECT_EQ(edit->text(), QStringLiteral("0"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Focus, NumberEditFocusTest,
    ::testing::Values(
        FocusCase{"TabToTheNextControl", [](QWidget &, QWidget &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }, true},
        FocusCase{"ClickOnAnotherControl", [](QWidget &, QWidget &other) { QTest::mouseClick(&other, Qt::LeftButton); }, true},
        FocusCase{"AnotherWindowIsActivated",
                  [](QWidget &window, QWidget &) {
                      // This window lives only until the lambda returns, so the first one may be
                      // active again before the results are checked; neither losing nor regaining
                      // the activation may start a check.
                      QWidget elsewhere;
                      elsewhere.show();
                      elsewhere.activateWindow();
                      // An ASSERT in here leaves only the lambda, and the test goes on with its
                      // own checks.
                      ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
                      ASSERT_FALSE(window.isActiveWindow());
                  },
                  false},
        FocusCase{"ContextMenuOpens",
                  [](QWidget &window, QWidget &) {
                      QMenu menu(&window);
                      menu.addAction(QStringLiteral("Paste"));
                      // popup returns at once, where exec would block until the menu closes. The
                      // wait below makes sure that the menu was really open before it is closed.
                      menu.popup(window.mapToGlobal(QPoint(5, 5)));
                      ASSERT_TRUE(test::waitFor([&] { return menu.isVisible(); }));
                      menu.close();
                  },
                  false}),
    [](const ::testing::TestParamInfo<FocusCase> &param) { return std::string(param.param.name); });

} // namespace
} // namespace z7
