#include "terminal/inputmemo.h"
#include "terminaltestutil.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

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
        memo.setNewTextMode(ntmAllKeys);
        memo.setBackSpaceActive(true);
        QObject::connect(&memo, &TMyInputMemo::newTextInput, [this](const QString &text) { reported.append(text); });
        QObject::connect(&memo, &TMyInputMemo::ctrlKeyPress, [this](QChar key) { controls.append(key); });
        memo.show();
    }
    QStringList lines() const { return memo.toPlainText().split(u'\n'); }
    void caretTo(int line, int column)
    {
        QTextCursor cursor(memo.document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column);
        memo.setTextCursor(cursor);
    }

    TMyInputMemo memo;
    QStringList reported;
    QList<QChar> controls;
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
    typeChar(&memo, QChar(1), Qt::Key_A);
    typeChar(&memo, QChar(27), Qt::Key_Escape);
    EXPECT_EQ(controls, (QList<QChar>{QChar(1), QChar(27)}));
    EXPECT_EQ(memo.toPlainText(), QStringLiteral("x"));
    EXPECT_EQ(reported, QStringList{QStringLiteral("x")});

    memo.moveCursor(QTextCursor::End);
    typeChar(&memo, QChar(17), Qt::Key_Q);
    typeChar(&memo, QChar(19), Qt::Key_S);
    EXPECT_EQ(reported.mid(1), (QStringList{QString(QChar(17)), QString(QChar(19))}));
    EXPECT_EQ(controls.size(), 2);
}

TEST_F(InputMemoTest, BackspaceRules)
{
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
    EXPECT_EQ(reported, QStringList{QStringLiteral("HELLO\n\r")});
    EXPECT_EQ(memo.toPlainText(), before);
    EXPECT_EQ(memo.textCursor().blockNumber(), 1);
    EXPECT_EQ(memo.textCursor().positionInBlock(), 4);
}

TEST_F(InputMemoTest, LinesBreakAfter78Characters)
{
    const QString line(78, u'a');
    typeText(&memo, line);
    reported.clear();
    typeChar(&memo, u'b');
    EXPECT_EQ(reported, (QStringList{QStringLiteral("\r"), QStringLiteral("b")}));
    EXPECT_EQ(lines(), (QStringList{line, QStringLiteral("b")}));

    typeText(&memo, QString(77, u'c'));
    reported.clear();
    typeChar(&memo, u' ');
    EXPECT_EQ(reported, QStringList{QStringLiteral("\r")});
}

TEST_F(InputMemoTest, KeepsAtMost500LinesTrimmedAtEnter)
{
    memo.setInputFifo(5);
    for (int i = 0; i < 5; ++i)
        typeText(&memo, QStringLiteral("%1\r").arg(i));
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
