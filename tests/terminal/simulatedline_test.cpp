// The terminal page on a line like a real one: answers after a latency and
// in pieces, status lines while idle, 115200 baud, on both links.
#include "support/simulatedline.h"
#include "support/simmodemonsocket.h"
#include "terminal/inputmemo.h"
#include "terminal/terminalpage.h"
#include "terminaltestutil.h"

#include <QTextBlock>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class SimulatedLineTerminalTest : public ::testing::TestWithParam<test::SimulatedLineCase>
{
protected:
    void SetUp() override
    {
        test::putOnSimulatedLine(sim.simulator, GetParam().conditions.line);
        page.resize(600, 400);
        page.show();
    }

    // The lines of the view that hold received text only (an echo of typed
    // keys may land anywhere in a line still arriving, as on any terminal).
    QStringList receivedLines()
    {
        QStringList lines;
        for (QTextBlock block = page.view().document()->begin(); block.isValid(); block = block.next()) {
            bool echo = false;
            for (auto it = block.begin(); !it.atEnd(); ++it)
                echo = echo || TerminalView::styleOf(it.fragment().charFormat()) == TerminalView::TxText;
            if (!echo)
                lines.append(block.text());
        }
        return lines;
    }
    bool atPrompt() { return page.view().toPlainText().endsWith(QStringLiteral("\ncmd: ")); }
    bool shows(const QString &line)
    {
        const QStringList lines = receivedLines();
        return lines.contains(line) || lines.contains(QStringLiteral("cmd: ") + line);
    }

    test::SimModemOnSocket sim{GetParam().link};
    TerminalPage page{sim.link};
};

const QString myLevel = QStringLiteral("MYLevel: 4 (Level-IV If able to use)");
const QString comment = QStringLiteral("PACket APRS COmment: >Z7korvel modem<");
const QString room = QStringLiteral("(up to 40 characters)");

TEST_P(SimulatedLineTerminalTest, AnswersAndStatusLinesAppearAsWholeLines)
{
    test::typeText(&page.input(), QStringLiteral("MYLevel\r"));   // the first key connects
    ASSERT_TRUE(test::waitFor([&] { return sim.link.isModemOpen(); }));
    ASSERT_TRUE(test::waitFor([&] { return shows(myLevel) && atPrompt(); }));
    // The identification after the connect switched the status lines off;
    // the operator switches them on again.
    const bool chatter = GetParam().conditions.line.chatterIntervalMs > 0;
    if (chatter)
        test::typeText(&page.input(), QStringLiteral("ST 1\r"));
    test::typeText(&page.input(), QStringLiteral("PACket APRS COmment\r"));
    ASSERT_TRUE(test::waitFor([&] { return shows(room); }));
    if (chatter) {
        EXPECT_TRUE(test::waitFor([&] { return receivedLines().join(u'\n').contains(QStringLiteral("STATUS: ")); }));
    }
    // Every line is one the modem sent whole: nothing split by the pieces it
    // came in (the last line may still be arriving).
    const QStringList lines = receivedLines();
    const auto whole = [&](const QString &line) {
        return line == myLevel || line == comment || line == room
               || (chatter && (line.startsWith(QStringLiteral("STATUS: Standby")) || line.startsWith(QStringLiteral("STATUS: Listen"))
                               || line.startsWith(QStringLiteral("MON: fm "))));
    };
    const QString prompt = QStringLiteral("cmd: ");
    for (const QString &line : lines.mid(0, lines.size() - 1)) {
        // A status line that came before the typed command reached the modem
        // leaves the answer after its own prompt.
        const bool known = line.isEmpty() || line == prompt || whole(line)
                           || (line.startsWith(prompt) && whole(line.mid(prompt.size())));
        EXPECT_TRUE(known) << line.toStdString();
    }
}

TEST_P(SimulatedLineTerminalTest, EscDiscardsWhatWasTypedBeforeIt)
{
    ASSERT_TRUE(sim.connect());
    test::typeText(&page.input(), QStringLiteral("ADEC"));
    test::typeChar(&page.input(), QChar(27), Qt::Key_Escape);
    test::typeText(&page.input(), QStringLiteral("ANotch\r"));
    ASSERT_TRUE(test::waitFor([&] { return page.view().toPlainText().contains(QStringLiteral("ANotch: OFF")); }));
    EXPECT_FALSE(page.view().toPlainText().contains(QStringLiteral("***")));
}

INSTANTIATE_TEST_SUITE_P(Lines, SimulatedLineTerminalTest,
                         ::testing::ValuesIn(test::simulatedLineCases()),
                         test::simulatedLineCaseName);

} // namespace
} // namespace z7
