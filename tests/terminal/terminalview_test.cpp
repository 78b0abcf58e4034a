/*
 * Feeds text to the terminal view in chunks and checks the lines, styles and scroll position that
 * result. Two limits run through the tests: a small number of lines kept while the view follows
 * its end, and a larger one while it is scrolled up. Tests choose between them by setting the
 * scroll bar before the next append, since trimming takes place as text is appended. appendLines
 * writes numbered lines, so the surviving text tells which ones were dropped.
 */
#include "terminaltestutil.h"

#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::Item;
using test::items;
constexpr int rx = TerminalView::RxText;
constexpr int tx = TerminalView::TxText;

class TerminalViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A small visible window gives the scroll bar a real range, which the tests need to move
        // away from the end.
        view.resize(400, 200);
        view.show();
    }
    // Each text ends with a CR, so after n lines the document has n + 1 blocks, the last one
    // empty. `from` continues the numbering of an earlier call.
    void appendLines(int count, int from = 0)
    {
        for (int i = from; i < from + count; ++i)
            view.appendTerminalText(QStringLiteral("line %1\r").arg(i), TerminalView::RxText);
    }
    QString lastLines(int count) const
    {
        // The text splits into as many parts as there are blocks, so the block count gives the
        // starting index.
        return view.toPlainText().split(u'\n').mid(view.document()->blockCount() - count).join(u'\n');
    }
    TerminalView view;
};

TEST_F(TerminalViewTest, CrStartsALineAndLfLeavesNoTrace)
{
    view.appendTerminalText(QStringLiteral("AB\r\nCD"), TerminalView::RxText);
    EXPECT_EQ(items(view), (std::vector<Item>{{0, QStringLiteral("AB"), rx}, {1, QStringLiteral("CD"), rx}}));
    // The style belongs to the characters; a format that carries none reads as -1.
    EXPECT_EQ(TerminalView::styleOf(view.document()->begin().blockFormat().toCharFormat()), -1);
    EXPECT_FALSE(view.toPlainText().contains(u'\r'));
}

TEST_F(TerminalViewTest, ChunksOfOneStyleMergeAndStylesAlternateOnALine)
{
    view.appendTerminalText(QStringLiteral("AB"), TerminalView::RxText);
    view.appendTerminalText(QStringLiteral("CD"), TerminalView::RxText);
    view.appendTerminalText(QStringLiteral("ok"), TerminalView::TxText);
    view.appendTerminalText(QStringLiteral("EF"), TerminalView::RxText);
    EXPECT_EQ(items(view), (std::vector<Item>{{0, QStringLiteral("ABCD"), rx},
                                              {0, QStringLiteral("ok"), tx},
                                              {0, QStringLiteral("EF"), rx}}));
}

TEST_F(TerminalViewTest, BellIsDroppedAndBackspaceStaysOnItsLine)
{
    // The bell leaves nothing behind, so the backspace removes "B" and not the bell.
    view.appendTerminalText(QStringLiteral("A\aB\b"), TerminalView::RxText);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("A"));
    view.appendTerminalText(QStringLiteral("XY"), TerminalView::RxText);
    view.appendTerminalText(QStringLiteral("\b"), TerminalView::RxText);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("AX"));
    // The CR has opened an empty line, and neither backspace may take it back or reach the "X"
    // before it.
    view.appendTerminalText(QStringLiteral("\r\b\b"), TerminalView::RxText);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("AX\n"));
}

TEST_F(TerminalViewTest, AtTheEndOnlyTheLast300LinesStay)
{
    appendLines(100);
    view.verticalScrollBar()->setValue(0);
    appendLines(300, 100);   // scrolled up: nothing is trimmed
    ASSERT_EQ(view.document()->blockCount(), 401);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.appendTerminalText(QStringLiteral("tail"), TerminalView::RxText);
    EXPECT_EQ(view.document()->blockCount(), 300);   // lines L-299 to L
    EXPECT_TRUE(view.toPlainText().startsWith(QStringLiteral("line 101\n")));
    EXPECT_EQ(lastLines(2), QStringLiteral("line 399\ntail"));
}

TEST_F(TerminalViewTest, FollowingTheEndTheViewNeverHoldsMoreThan301Lines)
{
    for (int chunk = 0; chunk < 50; ++chunk)
        appendLines(20, chunk * 20);
    // One more than the 300 kept, because a CR can open a new line after the trim.
    EXPECT_LE(view.document()->blockCount(), 301);
    EXPECT_TRUE(view.isAtEnd());
    EXPECT_EQ(lastLines(2), QStringLiteral("line 999\n"));
}

TEST_F(TerminalViewTest, ScrolledUpTheViewNeitherMovesNorTrims)
{
    appendLines(250);
    // The bar counts lines here, so the same value after the append means the same lines are still
    // on show, provided none were removed above them.
    view.verticalScrollBar()->setValue(10);
    appendLines(200, 250);
    EXPECT_EQ(view.verticalScrollBar()->value(), 10);
    EXPECT_EQ(view.document()->blockCount(), 451);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.appendTerminalText(QStringLiteral("back"), TerminalView::RxText);
    EXPECT_EQ(view.document()->blockCount(), 300);
    EXPECT_TRUE(view.isAtEnd());
}

TEST_F(TerminalViewTest, SelectionSurvivesATrim)
{
    appendLines(300);
    QTextCursor selection(view.document()->findBlockByNumber(250));
    selection.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view.setTextCursor(selection);
    ASSERT_EQ(view.textCursor().selectedText(), QStringLiteral("line 250"));
    // Setting the cursor may have scrolled to the selection. The view has to be at its end again,
    // or the next lines would not cause a trim.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    appendLines(50, 300);
    EXPECT_EQ(view.textCursor().selectedText(), QStringLiteral("line 250"));
}

// Scrolled away from the end the view still keeps a bounded number of lines,
// and stays on the lines it shows while older ones go.
TEST_F(TerminalViewTest, ScrolledUpTheViewKeepsAtMostTheLinesItHolds)
{
    appendLines(250);
    view.verticalScrollBar()->setValue(200);
    const auto firstShown = [this] { return view.cursorForPosition(QPoint(0, 0)).block().text(); };
    ASSERT_EQ(firstShown(), QStringLiteral("line 200"));
    appendLines(TerminalView::maxLinesHeld - 100, 250);
    EXPECT_EQ(view.document()->blockCount(), TerminalView::maxLinesHeld + 1);   // and the line the last CR began
    EXPECT_EQ(firstShown(), QStringLiteral("line 200"));
    EXPECT_FALSE(view.isAtEnd());
    // The numbering goes on where the last call stopped. This many new lines push out the ones on
    // show, and the view can then only rest at the top of what is left.
    appendLines(TerminalView::maxLinesHeld, 150 + TerminalView::maxLinesHeld);   // line 200 is gone
    EXPECT_EQ(view.document()->blockCount(), TerminalView::maxLinesHeld + 1);
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(lastLines(2), QStringLiteral("line %1\n").arg(149 + 2 * TerminalView::maxLinesHeld));
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.appendTerminalText(QStringLiteral("back"), TerminalView::RxText);
    EXPECT_EQ(view.document()->blockCount(), TerminalView::maxLines);
}

// A line without an end is broken at maxLineLength, in one chunk or many;
// the break is a line like any other, which a backspace does not cross.
TEST_F(TerminalViewTest, OverlongLineGoesOnInANewLine)
{
    const int length = TerminalView::maxLineLength;
    view.appendTerminalText(QString(length + 10, u'a'), TerminalView::RxText);
    view.appendTerminalText(QString(length - 20, u'b'), TerminalView::RxText);
    view.appendTerminalText(QStringLiteral("echo"), TerminalView::TxText);
    view.appendTerminalText(QString(20, u'c') + QStringLiteral("\b\b\b"), TerminalView::RxText);
    EXPECT_EQ(items(view), (std::vector<Item>{{0, QString(length, u'a'), rx},
                                              {1, QString(10, u'a') + QString(length - 20, u'b'), rx},
                                              {1, QStringLiteral("echo"), tx},
                                              {1, QString(6, u'c'), rx},
                                              {2, QString(11, u'c'), rx}}));
    // Eleven backspaces empty the line and the twelfth has no effect, so the block count stays at
    // 3.
    view.appendTerminalText(QString(12, u'\b'), TerminalView::RxText);
    EXPECT_EQ(view.document()->lastBlock().text(), QString());
    EXPECT_EQ(view.document()->blockCount(), 3);

    // A line of exactly the limit is not broken until another character follows. Breaking as soon
    // as it is full would put an empty line between the two.
    view.appendTerminalText(QStringLiteral("\r") + QString(length, u'd') + QStringLiteral("\r") + QString(length, u'e'),
                            TerminalView::RxText);
    EXPECT_EQ(lastLines(2), QString(length, u'd') + u'\n' + QString(length, u'e'));   // no empty line at the limit
}

// A chunk far longer than the view keeps goes in by parts: the view never
// holds much more than it keeps.
TEST_F(TerminalViewTest, ChunkWithoutLineEndsLeavesTheLastLinesOnly)
{
    int mostLines = 0;
    // The final count would not reveal a peak during the append, so the largest count is recorded
    // as the document changes.
    QObject::connect(view.document(), &QTextDocument::blockCountChanged,
                     [&mostLines](int count) { mostLines = std::max(mostLines, count); });
    // The text fills this many lines exactly, so "end" begins a line of its own and the first line
    // kept is a full one.
    const int lines = 3 * TerminalView::maxLinesHeld + 7;
    view.appendTerminalText(QString(lines * TerminalView::maxLineLength, u'x') + QStringLiteral("end"),
                            TerminalView::RxText);
    EXPECT_EQ(view.document()->blockCount(), TerminalView::maxLines);
    EXPECT_LE(mostLines, 2 * TerminalView::maxLinesHeld + 1);
    EXPECT_EQ(view.document()->lastBlock().text(), QStringLiteral("end"));
    EXPECT_EQ(view.document()->firstBlock().text(), QString(TerminalView::maxLineLength, u'x'));
    EXPECT_TRUE(view.isAtEnd());
}

} // namespace
} // namespace z7
