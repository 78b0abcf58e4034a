/*
 * Drives the input memo with synthetic key presses and input method events and compares what it
 * signals with what it shows. The fixture collects three signals: text to be sent, control keys,
 * and characters refused for want of an 8-bit code. Tests type through typeText and typeChar, move
 * the caret with caretTo, and often clear the reported list after the preparation so that only the
 * step under test is compared. The parameterized cases put single inputs through the same checks,
 * and the mode tests use a plain memo without the fixture's settings.
 */
#include "terminal/inputmemo.h"
#include "terminaltestutil.h"

#include <QInputMethodEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <vector>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::typeChar;
using test::typeText;

class InputMemoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In this mode each character is reported by itself. The memo's own default holds text
        // back until a word is complete, which InputMemoModes covers.
        memo.setNewTextMode(ntmAllKeys);
        memo.setBackSpaceActive(true);
        QObject::connect(&memo, &TMyInputMemo::newTextInput, [this](const QString &text) { reported.append(text); });
        QObject::connect(&memo, &TMyInputMemo::ctrlKeyPress, [this](QChar key) { controls.append(key); });
        QObject::connect(&memo, &TMyInputMemo::charRefused, [this](const QString &c) { refused.append(c); });
        memo.show();
    }
    QStringList lines() const { return memo.toPlainText().split(u'\n'); }
    // Line and column count from 0. The caret moves by `column` characters from the start of the
    // line, so a column past its end would run on into the next line.
    void caretTo(int line, int column)
    {
        QTextCursor cursor(memo.document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        memo.setTextCursor(cursor);
    }

    TMyInputMemo memo;
    QStringList reported;
    QList<QChar> controls;
    QStringList refused;
};

TEST_F(InputMemoTest, EveryKeyIsReportedAsTyped)
{
    typeText(&memo, QStringLiteral("AB\r"));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("\r")}));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("AB"), QString()}));
}

TEST_F(InputMemoTest, ControlKeysGoTheirOwnWay)
{
    typeText(&memo, QStringLiteral("x"));
    caretTo(0, 0);
    // Codes 1 and 27 belong to the control set, so they come through ctrlKeyPress and leave both
    // the text and the reported list as they were.
    typeChar(&memo, QChar(1), Qt::Key_A);
    typeChar(&memo, QChar(27), Qt::Key_Escape);
    EXPECT_EQ(controls, (QList<QChar>{QChar(1), QChar(27)}));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("x")});

    // Back at the end, codes 17 and 19 are typed like text: they are outside the control set and
    // arrive through newTextInput.
    memo.moveCursor(QTextCursor::End);
    typeChar(&memo, QChar(17), Qt::Key_Q);
    typeChar(&memo, QChar(19), Qt::Key_S);
    EXPECT_EQ(reported.mid(1), (QStringList{QString(QChar(17)), QString(QChar(19))}));
    EXPECT_EQ(controls.size(), 2);
}

TEST_F(InputMemoTest, BackspaceRules)
{
    // The Enter leaves the caret in column 0 of an empty second line. A backspace there must not
    // join it to "abc", since that line has already been reported.
    typeText(&memo, QStringLiteral("abc\r"));
    reported.clear();
    typeChar(&memo, u'\b', Qt::Key_Backspace);   // column 0: nothing
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("abc"), QString()}));
    EXPECT_TRUE(reported.isEmpty());

    typeText(&memo, QStringLiteral("xyz"));
    reported.clear();
    typeChar(&memo, u'\b', Qt::Key_Backspace);   // at the end, column 3
    EXPECT_EQ(reported, QStringList{QStringLiteral("\b")});
    EXPECT_EQ(lines().last(), QStringLiteral("xy"));

    caretTo(0, 2);
    reported.clear();
    typeChar(&memo, u'\b', Qt::Key_Backspace);   // inside the text: deleted, not reported
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_EQ(lines().first(), QStringLiteral("ac"));
}

TEST_F(InputMemoTest, TypingOnAnEarlierLineSendsItAgain)
{
    typeText(&memo, QStringLiteral("HELLO\rnext\r"));
    const QString before = memo.toPlainText();
    caretTo(0, 2);
    reported.clear();
    typeChar(&memo, u'z');
    // The key itself is not inserted; it makes the memo report the whole line again, ended by
    // "\n\r". The caret then goes to the end of the following line, here column 4 of "next".
    EXPECT_EQ(reported, QStringList{QStringLiteral("HELLO\n\r")});
    EXPECT_EQ(memo.toPlainText(), before);
    EXPECT_EQ(memo.textCursor().blockNumber(), 1);
    EXPECT_EQ(memo.textCursor().positionInBlock(), 4);
}

TEST_F(InputMemoTest, LinesBreakAfter78Characters)
{
    // The 78th character still fits. The next one first causes a reported "\r" and then goes onto
    // the new line.
    const QString line(78, u'a');
    typeText(&memo, line);
    reported.clear();
    typeChar(&memo, u'b');
    EXPECT_EQ(reported, (QStringList{QStringLiteral("\r"), QStringLiteral("b")}));
    EXPECT_EQ(lines(), (QStringList{line, QStringLiteral("b")}));

    // The "b" already there and 77 more fill the line again. A blank at the break is replaced by
    // the line end, so "\r" is reported and no blank follows.
    typeText(&memo, QString(77, u'c'));
    reported.clear();
    typeChar(&memo, u' ');
    EXPECT_EQ(reported, QStringList{QStringLiteral("\r")});
}

// What reaches the memo: a key press (key code and text) or an input
// method's pre-edit text or commit.
struct Input
{
    // A pre-edit is text still being composed and must not be reported; a commit is its final
    // result and counts as typed.
    enum Kind { Press, Preedit, Commit } kind;
    QString text;
    int key = 0;
};

// One row of the table: the starting text and caret, the inputs in order, and the three results
// expected from them. `reported` and `refused` hold one entry per signal, so they also fix how the
// text is divided.
struct InputCase
{
    const char *name;
    const char *before;   // typed first, then the caret goes to column `column` of the last line
    int column;
    std::vector<Input> inputs;
    QStringList reported;
    QStringList refused;
    QString after;
};

// GoogleTest finds this by the argument's namespace and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const InputCase &c, std::ostream *out)
{
    *out << c.name;
}

class InputMemoCaseTest : public InputMemoTest, public ::testing::WithParamInterface<InputCase>
{
};

TEST_P(InputMemoCaseTest, TypedAndComposedCharactersAreReportedAsTheyAreShown)
{
    const InputCase &c = GetParam();
    typeText(&memo, QLatin1String(c.before));
    // The text before may span lines, so the caret's line is taken from what the memo holds now.
    caretTo(static_cast<int>(lines().size()) - 1, c.column);
    reported.clear();
    for (const Input &input : c.inputs) {
        if (input.kind == Input::Press) {
            QKeyEvent press(QEvent::KeyPress, input.key, Qt::NoModifier, input.text);
            QCoreApplication::sendEvent(&memo, &press);
            continue;
        }
        // A commit is sent with an empty pre-edit text, which ends the composition, and carries
        // its characters in the commit string.
        QInputMethodEvent event(input.kind == Input::Preedit ? input.text : QString(), {});
        if (input.kind == Input::Commit)
            event.setCommitString(input.text);
        QCoreApplication::sendEvent(&memo, &event);
    }
    EXPECT_EQ(reported, c.reported);
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(memo.toPlainText(), c.after);
    EXPECT_TRUE(controls.isEmpty());
}

// The first has a Latin-1 code (E9). The next two lie above FF and have none, and the last needs
// two UTF-16 units, which must give one refusal, not two.
const QString eAcute = QStringLiteral("\u00e9");
const QString lStroke = QStringLiteral("\u0142");
const QString euro = QStringLiteral("\u20ac");
const QString smile = QString::fromUcs4(U"\U0001F600");

// The names become parts of the test names, so they must be unique and made of letters and digits.
// A commit of several characters is taken apart: "`~^" gives three reports, and "a" followed by
// U+0142 gives one report and one refusal.
INSTANTIATE_TEST_SUITE_P(
    Inputs, InputMemoCaseTest,
    ::testing::Values(
        InputCase{"Latin1Key", "", 0, {{Input::Press, eAcute}}, {eAcute}, {}, eAcute},
        InputCase{"KeyWithoutByte", "a", 1, {{Input::Press, lStroke}, {Input::Press, euro}}, {}, {lStroke, euro}, QStringLiteral("a")},
        InputCase{"TwoUnitCharacterRefusedOnce", "", 0, {{Input::Press, smile}}, {}, {smile}, QString()},
        InputCase{"DeadKeyThenLetter",
                  "",
                  0,
                  {{Input::Preedit, QStringLiteral("^")}, {Input::Commit, QStringLiteral("\u00ea")}},
                  {QStringLiteral("\u00ea")},
                  {},
                  QStringLiteral("\u00ea")},
        InputCase{"DeadKeysAlone",
                  "x",
                  1,
                  {{Input::Commit, QStringLiteral("'")}, {Input::Commit, QStringLiteral("\"")}, {Input::Commit, QStringLiteral("`~^")}},
                  {QStringLiteral("'"), QStringLiteral("\""), QStringLiteral("`"), QStringLiteral("~"), QStringLiteral("^")},
                  {},
                  QStringLiteral("x'\"`~^")},
        InputCase{"CommitWithoutByte", "", 0, {{Input::Commit, QStringLiteral("a") + lStroke}}, {QStringLiteral("a")}, {lStroke}, QStringLiteral("a")},
        InputCase{"CommitOnAnEarlierLineSendsItAgain",
                  "HELLO\rnext",
                  4,
                  {{Input::Press, QString(), Qt::Key_Up}, {Input::Commit, eAcute}},
                  {QStringLiteral("HELLO\n\r")},
                  {},
                  QStringLiteral("HELLO\nnext")},
        InputCase{"DeleteCarryingDelEditsOnly",
                  "abc",
                  1,
                  {{Input::Press, QStringLiteral("\x7f"), Qt::Key_Delete}},
                  {},
                  {},
                  QStringLiteral("ac")}),
    [](const ::testing::TestParamInfo<InputCase> &param) { return std::string(param.param.name); });

TEST_F(InputMemoTest, SizesThatCannotWorkAreRefused)
{
    EXPECT_FALSE(memo.setInputFifo(0));
    EXPECT_FALSE(memo.setInputFifo(-3));
    EXPECT_FALSE(memo.setAutoLineFeed(0));
    // A refused size leaves the value in force unchanged.
    EXPECT_EQ(memo.inputFifo(), 500);
    EXPECT_EQ(memo.autoLineFeed(), 78);
    typeText(&memo, QStringLiteral("a\r"));   // Enter trims the history: it ends
    EXPECT_EQ(reported, (QStringList{QStringLiteral("a"), QStringLiteral("\r")}));

    ASSERT_TRUE(memo.setInputFifo(1));
    ASSERT_TRUE(memo.setAutoLineFeed(3));
    // With three characters to a line, "bcd" fills the line and "e" breaks it, which reports an
    // extra "\r" before "e". The history of one line then keeps "e" and the empty line that Enter
    // opened.
    typeText(&memo, QStringLiteral("bcde\r"));
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("e"), QString()}));   // trimmed to one line at each Enter
    EXPECT_EQ(reported.mid(2), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                            QStringLiteral("\r"), QStringLiteral("e"), QStringLiteral("\r")}));
}

TEST_F(InputMemoTest, KeepsAtMost500LinesTrimmedAtEnter)
{
    memo.setInputFifo(5);
    for (int i = 0; i < 5; ++i)
        typeText(&memo, QStringLiteral("%1\r").arg(i));
    // Five finished lines and the open one make six. The next Enter would make seven, so "0" is
    // dropped and "1" becomes the first line.
    ASSERT_EQ(memo.document()->blockCount(), 6);
    typeText(&memo, QStringLiteral("\r"));
    EXPECT_EQ(lines().first(), QStringLiteral("1"));
    EXPECT_EQ(memo.document()->blockCount(), 6);
    EXPECT_EQ(TMyInputMemo().inputFifo(), 500);
}

TEST_F(InputMemoTest, DownArrowOpensANewLineAtTheEnd)
{
    typeText(&memo, QStringLiteral("abc"));
    QTest::keyClick(&memo, Qt::Key_Down);
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("abc"), QString()}));
    EXPECT_EQ(memo.textCursor().blockNumber(), 1);

    // Going through the base class sets the text without typing. With the caret at its start, the
    // Down key must not open a line.
    QPlainTextEdit &plain = memo;
    plain.setPlainText(QStringLiteral("abc"));
    caretTo(0, 0);
    QTest::keyClick(&memo, Qt::Key_Down);
    EXPECT_EQ(memo.document()->blockCount(), 1);
}

TEST(InputMemoModes, WordsAreSentWhenABlankCompletesThem)
{
    TMyInputMemo memo;
    QStringList reported;
    QObject::connect(&memo, &TMyInputMemo::newTextInput, [&](const QString &text) { reported.append(text); });
    // The blank completes "call " and Enter completes "me". Here Enter is reported as "\n\r"
    // joined to its word, unlike the lone "\r" of the all-keys mode.
    typeText(&memo, QStringLiteral("call me\r"));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("call "), QStringLiteral("me\n\r")}));

    memo.setNewTextMode(ntmCrOnly);
    reported.clear();
    typeText(&memo, QStringLiteral("line one\r"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("line one\n\r")});
}

TEST(InputMemoControlSet, HoldsTheSpecifiedCodes)
{
    QString set;
    for (int code = 0; code < 32; ++code) {
        if (TMyInputMemo::isControlKey(QChar(code)))
            set += QString::number(code) + u' ';
    }
    // Left out are 0, 8, 13, 17, 19 and 30; of these, 8 and 13 are Backspace and Enter, which the
    // memo handles as text keys.
    EXPECT_EQ(set, QStringLiteral("1 2 3 4 5 6 7 9 10 11 12 14 15 16 18 20 21 22 23 24 25 26 27 28 29 31 "));
}

} // namespace
} // namespace z7

namespace z7 {
namespace {

TEST_F(InputMemoTest, KeysTypedWhileAReportWaitsKeepTheirOrder)
{
    bool first = true;
    QObject::connect(&memo, &TMyInputMemo::newTextInput, [&] {
        // Without this guard, the reports of "B" and "C" would each type again and recurse. The
        // fixture's own slot was connected earlier, so "A" is already recorded when this one runs.
        if (!std::exchange(first, false))
            return;
        // The first key waits for a connection while the user types on.
        typeText(&memo, QStringLiteral("BC"));
        QCoreApplication::processEvents();
    });
    typeText(&memo, QStringLiteral("A"));
    EXPECT_EQ(reported, (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("ABC"));
}

} // namespace
} // namespace z7
