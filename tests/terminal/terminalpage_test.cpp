/*
 * Runs the terminal page against a simulated modem on a socket, from a key in the input memo to
 * the bytes the modem receives and the text the view shows. Most tests connect first, type into
 * page.input(), and wait until the expected bytes have arrived, because the transfer needs the
 * event loop. They then compare the modem's record, the link's byte count and the styled runs of
 * the view. The others cover typing with the link closed, with a failed connect and with the modem
 * held by a job.
 */
#include "support/simmodemonsocket.h"
#include "terminal/inputmemo.h"
#include "link/session.h"
#include "terminal/terminalpage.h"
#include "terminaltestutil.h"

#include <QInputMethodEvent>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::Item;
using test::items;
using test::typeChar;
using test::typeText;
// Plain integers, to match the type of Item::style in the expected lists.
constexpr int rx = TerminalView::RxText;
constexpr int tx = TerminalView::TxText;

class TerminalPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.resize(600, 400);
        page.show();
    }
    // The order matters: the page is built on sim.link, so sim has to be constructed before it and
    // destroyed after it.
    test::SimModemOnSocket sim;
    TerminalPage page{sim.link};
};

TEST_F(TerminalPageTest, TypedCommandIsEchoedAndTheAnswerShownInGreen)
{
    typeText(&page.input(), QStringLiteral("MYLevel\r"));   // the first key connects
    ASSERT_TRUE(test::waitFor([&] { return sim.link.isModemOpen(); }));
    ASSERT_TRUE(test::waitFor([&] { return page.view().toPlainText().contains(QStringLiteral("cmd: ")); }));
    // Only the end is compared, because this connect is made by the first key and other traffic
    // may come before the typed command.
    EXPECT_TRUE(sim.modemReceived.endsWith("MYLevel\r"));
    const std::vector<Item> shown = items(page.view());
    ASSERT_GE(shown.size(), 3U);
    EXPECT_EQ(shown[0], (Item{0, QStringLiteral("MYLevel"), tx}));
    EXPECT_EQ(shown[1], (Item{1, QStringLiteral("MYLevel: 4 (Level-IV If able to use)"), rx}));
    EXPECT_EQ(shown.back(), (Item{2, QStringLiteral("cmd: "), rx}));
}

struct CharCase
{
    // `sent`, `echo` and `note` go together: an accepted character has the first two and an empty
    // note, a refused one has just the note.
    const char *name;
    QString typed;
    bool composed;            // through an input method instead of a key
    QByteArray sent;          // what the modem gets, before the marker
    QString echo;             // what the page shows as sent
    QString note;             // the visible note of a refused character
};

void PrintTo(const CharCase &c, std::ostream *out)
{
    *out << c.name;
}

class TerminalCharTest : public TerminalPageTest, public ::testing::WithParamInterface<CharCase>
{
};

// Each character goes as the Latin-1 byte of what the page shows; one
// without such a byte is not sent at all. A marker typed after it shows
// that the link still works and that nothing else went out.
TEST_P(TerminalCharTest, TheModemGetsTheByteOfWhatIsShown)
{
    const CharCase &c = GetParam();
    ASSERT_TRUE(sim.connect());
    if (c.composed) {
        QInputMethodEvent commit;
        commit.setCommitString(c.typed);
        QCoreApplication::sendEvent(&page.input(), &commit);
    } else {
        typeChar(&page.input(), c.typed.front());
    }
    typeChar(&page.input(), u'#');
    // Bytes arrive in the order sent, so once the marker is there, whatever the character caused
    // has arrived before it. The exact comparison that follows can then prove that a refused
    // character sent nothing.
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith('#'); }));
    EXPECT_EQ(sim.modemReceived, c.sent + '#');
    EXPECT_EQ(sim.link.txBytes(), c.sent.size() + 1);
    std::vector<Item> expected;
    if (!c.note.isEmpty())
        expected = {{0, c.note, TerminalView::LinkStatus}, {1, QStringLiteral("#"), tx}};
    else
        expected = {{0, c.echo + u'#', tx}};
    EXPECT_EQ(items(page.view()), expected);
    EXPECT_EQ(page.input().toPlainText(), c.echo + u'#');
}

// %1 is the character itself and %2 its code in four upper-case hex digits, such as 20AC for the
// euro sign.
const QString refusedNote = QStringLiteral("[%1 (U+%2) is not sent: the modem takes 8-bit characters only]");

INSTANTIATE_TEST_SUITE_P(
    Characters, TerminalCharTest,
    ::testing::Values(
        CharCase{"EAcute", QStringLiteral("\u00e9"), false, "\xe9", QStringLiteral("\u00e9"), {}},
        CharCase{"YDiaeresis", QStringLiteral("\u00ff"), false, "\xff", QStringLiteral("\u00ff"), {}},
        CharCase{"ComposedEAcute", QStringLiteral("\u00e9"), true, "\xe9", QStringLiteral("\u00e9"), {}},
        CharCase{"ComposedTilde", QStringLiteral("~"), true, "~", QStringLiteral("~"), {}},
        CharCase{"LStroke", QStringLiteral("\u0142"), false, {}, {}, refusedNote.arg(QStringLiteral("\u0142"), QStringLiteral("0142"))},
        CharCase{"Euro", QStringLiteral("\u20ac"), false, {}, {}, refusedNote.arg(QStringLiteral("\u20ac"), QStringLiteral("20AC"))},
        CharCase{"ComposedLStroke", QStringLiteral("\u0142"), true, {}, {}, refusedNote.arg(QStringLiteral("\u0142"), QStringLiteral("0142"))}),
    [](const ::testing::TestParamInfo<CharCase> &param) { return std::string(param.param.name); });

TEST_F(TerminalPageTest, LineSentAgainWithAPastedCharacterWithoutByteIsNotSent)
{
    ASSERT_TRUE(sim.connect());
    // insertPlainText bypasses the key handling, so the character without a byte gets into the
    // memo unrefused.
    page.input().insertPlainText(QStringLiteral("a\u0142b"));   // pasted: shown, not typed
    QTextCursor cursor = page.input().textCursor();
    cursor.movePosition(QTextCursor::End);
    // The new block makes the pasted line an earlier one; typing on it then asks for the whole
    // line to be sent again.
    cursor.insertBlock();
    page.input().setTextCursor(cursor);
    page.input().moveCursor(QTextCursor::Start);
    typeChar(&page.input(), u'x');               // typing on it sends the line again
    page.input().moveCursor(QTextCursor::End);
    typeChar(&page.input(), u'#');
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith('#'); }));
    // One character without a byte holds back the whole line: neither "a" nor "b" reaches the
    // modem.
    EXPECT_EQ(sim.modemReceived, QByteArray("#"));
    EXPECT_TRUE(page.view().toPlainText().contains(refusedNote.arg(QStringLiteral("\u0142"), QStringLiteral("0142"))));
}

TEST_F(TerminalPageTest, ControlKeysAreSentAndShownInCaretNotation)
{
    ASSERT_TRUE(sim.connect());
    typeChar(&page.input(), QChar(1), Qt::Key_A);
    typeChar(&page.input(), QChar(27), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith("\x01\x1b"); }));
    // The caret form shows the character 64 places higher: 1 becomes "^A" and 27 becomes "^[".
    // Both have the sent style and so form one run.
    EXPECT_EQ(items(page.view()), (std::vector<Item>{{0, QStringLiteral("^A^["), tx}}));
}

TEST_F(TerminalPageTest, ControlKeysWhileClosedAreShownButNotSentNorConnect)
{
    // Unlike a text key, a control key does not open the link; the empty log shows that nothing
    // was attempted.
    typeChar(&page.input(), QChar(28));
    EXPECT_FALSE(sim.link.isModemOpen());
    EXPECT_TRUE(sim.log.lines().isEmpty());
    EXPECT_EQ(page.view().toPlainText(), QStringLiteral("^\\"));
}

TEST_F(TerminalPageTest, BackspaceIsSentButNotEchoed)
{
    ASSERT_TRUE(sim.connect());
    typeText(&page.input(), QStringLiteral("ab\b"));
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith("ab\b"); }));
    // The backspace reaches the modem as a byte, while the page's echo keeps the "b" it would
    // erase.
    EXPECT_EQ(page.view().toPlainText(), QStringLiteral("ab"));
}

TEST_F(TerminalPageTest, NothingIsSentOrEchoedWhenNoLinkOpens)
{
    // The connect is expected to fail on this port. The typed text stays in the memo, though the
    // view shows no echo of it.
    sim.link.setLanPort(1);
    typeText(&page.input(), QStringLiteral("x"));
    EXPECT_FALSE(sim.link.isModemOpen());
    EXPECT_TRUE(page.view().toPlainText().isEmpty());
    EXPECT_EQ(page.input().toPlainText(), QStringLiteral("x"));
}

TEST_F(TerminalPageTest, KeysWhileAJobHoldsTheModemAreNotSentAndTheNoteComesOnce)
{
    ASSERT_TRUE(sim.connect());
    // The session holds the modem until end() is called. Three keys are typed meanwhile, and the
    // busy note must appear once, not three times.
    ModemSession *other = sim.link.beginSession(QStringLiteral("READ PARAMETERS"));
    ASSERT_NE(other, nullptr);
    const qint64 sent = sim.link.txBytes();
    typeText(&page.input(), QStringLiteral("ab"));
    typeChar(&page.input(), QChar(1), Qt::Key_A);
    EXPECT_EQ(sim.link.txBytes(), sent);
    EXPECT_EQ(page.view().toPlainText().count(QStringLiteral("modem busy (READ PARAMETERS)")), 1);
    other->end();
    typeText(&page.input(), QStringLiteral("cd"));
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith("cd"); }));
    // The exact match shows that the keys typed during the session were dropped, not queued for
    // its end.
    EXPECT_EQ(sim.modemReceived, QByteArray("cd"));
}

} // namespace
} // namespace z7
