#include "support/simlink.h"
#include "terminal/inputmemo.h"
#include "terminal/terminalpage.h"
#include "terminaltestutil.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::Item;
using test::items;
using test::typeChar;
using test::typeText;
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
    test::SimLink sim;
    TerminalPage page{sim.link};
};

TEST_F(TerminalPageTest, TypedCommandIsEchoedAndTheAnswerShownInGreen)
{
    typeText(&page.input(), QStringLiteral("MYLevel\r"));   // the first key connects
    ASSERT_TRUE(sim.link.isModemOpen());
    ASSERT_TRUE(test::waitFor([&] { return page.view().toPlainText().contains(QStringLiteral("cmd: ")); }));
    EXPECT_TRUE(sim.modemReceived.endsWith("MYLevel\r"));
    const std::vector<Item> shown = items(page.view());
    ASSERT_GE(shown.size(), 3U);
    EXPECT_EQ(shown[0], (Item{0, QStringLiteral("MYLevel"), tx}));
    EXPECT_EQ(shown[1], (Item{1, QStringLiteral("MYLevel: 4 (Level-IV If able to use)"), rx}));
    EXPECT_EQ(shown.back(), (Item{2, QStringLiteral("cmd: "), rx}));
}

TEST_F(TerminalPageTest, ControlKeysAreSentAndShownInCaretNotation)
{
    ASSERT_TRUE(sim.connect());
    typeChar(&page.input(), QChar(1), Qt::Key_A);
    typeChar(&page.input(), QChar(27), Qt::Key_Escape);
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith("\x01\x1b"); }));
    EXPECT_EQ(items(page.view()), (std::vector<Item>{{0, QStringLiteral("^A^["), tx}}));
}

TEST_F(TerminalPageTest, ControlKeysWhileClosedAreShownButNotSentNorConnect)
{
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
    EXPECT_EQ(page.view().toPlainText(), QStringLiteral("ab"));
}

TEST_F(TerminalPageTest, NothingIsSentOrEchoedWhenNoLinkOpens)
{
    sim.link.setLanPort(1);
    typeText(&page.input(), QStringLiteral("x"));
    EXPECT_FALSE(sim.link.isModemOpen());
    EXPECT_TRUE(page.view().toPlainText().isEmpty());
    EXPECT_EQ(page.input().toPlainText(), QStringLiteral("x"));
}

TEST_F(TerminalPageTest, KeysWhileAJobHoldsTheModemAreNotSentAndTheNoteComesOnce)
{
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(sim.link.conversation().begin(QStringLiteral("READ PARAMETERS")));
    const qint64 sent = sim.link.ModemData.intTxBytes;
    typeText(&page.input(), QStringLiteral("ab"));
    typeChar(&page.input(), QChar(1), Qt::Key_A);
    EXPECT_EQ(sim.link.ModemData.intTxBytes, sent);
    EXPECT_EQ(page.view().toPlainText().count(QStringLiteral("modem busy (READ PARAMETERS)")), 1);
    sim.link.conversation().end();
    typeText(&page.input(), QStringLiteral("cd"));
    ASSERT_TRUE(test::waitFor([&] { return sim.modemReceived.endsWith("cd"); }));
    EXPECT_EQ(sim.modemReceived, QByteArray("cd"));
}

} // namespace
} // namespace z7
