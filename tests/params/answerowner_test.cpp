// Reading and writing on a scripted modem and a hand-driven clock: every
// value comes from the answer to its own command, however slow the modem,
// and an answer that names another command ends the batch instead.
#include "core/modemtext.h"
#include "core/progress.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "support/scriptedpeerlink.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The members after net are references into its modem, so a test acts on the same identifier,
// table, engine and exchange that the scripted link drives. GoogleTest builds a new fixture for
// each test, which gives a test its own script, clock and message list.
class AnswerOwnerTest : public ::testing::Test
{
protected:
    // Takes the action as a member pointer so that reads and writes share one waiting rule. The
    // exchange must have stopped and the conversation must be idle too, since a test looks at the
    // lines and messages right afterwards. The limit is 120 s on the hand-driven clock, not real
    // time.
    bool runToEnd(void (ParameterExchange::*action)())
    {
        (exchange.*action)();
        return net.runUntil([this] { return !exchange.isRunning() && !net.link.conversation().isBusy(); }, test::ClockMs{120000});
    }

    // Asks the script for the value expected of a command, so the tests carry no list of 99
    // values.
    static QString ownValue(const QString &command)
    {
        return QString::fromLatin1(test::ScriptedModem::standardValue(command.toLatin1()));
    }

    // Must stay the first member: members are initialised in the order of declaration, and the
    // references below are taken from it.
    test::ScriptedPeerLink net;
    const ParameterDescriptions &descriptions = test::testDescriptions();
    ModemIdentifier &identifier = net.modem.identifier();
    JobProgress &progress = net.modem.batchProgress();
    CommandListEngine &engine = net.modem.engine();
    ParameterTable &table = net.modem.table();
    ParameterExchange &exchange = net.modem.exchange();
};

// The two delays of a case, in milliseconds, copied into the scripted modem before the read
// starts.
struct Slowness
{
    int answerTimeMs;
    int latencyMs;
};

class SlowScriptedModemTest : public AnswerOwnerTest, public ::testing::WithParamInterface<Slowness>
{
};

// The read and the write of the window, on the clock: a slow modem's queue
// of answers never shifts a value to the next row or a setting to the next
// command.
TEST_P(SlowScriptedModemTest, ReadTakesEveryValueFromItsOwnAnswerAndWriteSendsEachToItsCommand)
{
    net.scripted.answerTimeMs = GetParam().answerTimeMs;
    net.scripted.latencyMs = GetParam().latencyMs;
    ASSERT_TRUE(runToEnd(&ParameterExchange::readParameters));
    ASSERT_EQ(table.rowCount(), 99) << net.messages().join(u'|').toStdString();
    for (const ParameterRow &row : table.rows()) {
        // The key joins submenu and command, because a command name alone can occur in more than
        // one submenu.
        const QString key = rowKey(row.submenu, row.command);
        EXPECT_EQ(row.value, ownValue(key)) << key.toStdString();
    }

    // Values of different lengths, so that a setting sent to the wrong command shows.
    const QStringList commands = exchange.buildWriteList();
    // Drops the lines of the read, so that what is searched below was sent by the write.
    net.scripted.lines.clear();
    ASSERT_TRUE(runToEnd(&ParameterExchange::writeParameters));
    EXPECT_EQ(net.messages().filter(QStringLiteral("WRITE PARAMETERS")).last(), QStringLiteral("0WRITE PARAMETERS: done"));
    // The write may send other lines ahead of its settings. The comparison therefore starts at the
    // first setting, and a result of -1 has to end the test before mid() uses it.
    const qsizetype first = net.scripted.lines.indexOf(commands.front());
    ASSERT_GE(first, 0);
    QStringList written = net.scripted.lines.mid(first);
    written.removeAll(QString());   // the second line end of each command
    // Comparing whole lists catches a lost, doubled or swapped setting as well as a wrong value.
    EXPECT_EQ(written, commands);
    EXPECT_EQ(net.link.answersDue(), 0);
}

INSTANTIATE_TEST_SUITE_P(AnswerTimes, SlowScriptedModemTest,
                         ::testing::Values(Slowness{100, 0}, Slowness{150, 0}, Slowness{250, 0}, Slowness{250, 60}),
                         [](const ::testing::TestParamInfo<Slowness> &p) {
                             // Slowness{250, 60} gives the name AnswerTime250Latency60; GoogleTest
                             // needs names that are unique and free of spaces and punctuation.
                             return "AnswerTime" + std::to_string(p.param.answerTimeMs) + "Latency"
                                    + std::to_string(p.param.latencyMs);
                         });

TEST_F(AnswerOwnerTest, ReadStopsAtAnAnswerThatNamesAnotherCommand)
{
    // Replaces the answer to one command and leaves the others to the standard script, so the
    // batch runs normally up to that point.
    net.scripted.answer = [](const QByteArray &line) -> std::optional<QByteArray> {
        if (line == "ADECoder Rtty")
            return QByteArray("ADECoder Quenda: OFF");
        return test::ScriptedModem::standardAnswer(line);
    };
    ASSERT_TRUE(runToEnd(&ParameterExchange::readParameters));
    QStringList keys;
    for (const ParameterRow &row : table.rows())
        keys.append(rowKey(row.submenu, row.command));
    // Rtty is the fourth command. The three rows before it stay, and its own answer adds none.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("ADECoder All"), QStringLiteral("ADECoder Navtex"),
                                 QStringLiteral("ADECoder Quenda")}));
    // The wrong answer carries OFF for Quenda, whose row was already filled from its own answer
    // and must keep that value.
    EXPECT_EQ(table.rows().last().value, ownValue(QStringLiteral("ADECoder Quenda")));
    // Rtty itself still counts as waiting: 99 commands less 3 finished ones leaves 96.
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1The command list stopped with 96 commands waiting: the answer "
                                                       "to ADECoder Rtty names ADECoder Quenda")))
        << net.messages().join(u'|').toStdString();
    EXPECT_EQ(net.messages().last(), QStringLiteral("0READ PARAMETERS: stopped after 3 values"));
    EXPECT_FALSE(net.scripted.lines.contains(QStringLiteral("ADECoder Delay")));
}

TEST_F(AnswerOwnerTest, WriteStopsAtAnAnswerThatNamesAnotherCommand)
{
    ASSERT_TRUE(runToEnd(&ParameterExchange::readParameters));
    ASSERT_EQ(table.rowCount(), 99);
    // Installed after the read, so the table is complete before the fault begins. The space in the
    // prefix matches the setting, which has a value after the name, and not the bare query.
    net.scripted.answer = [](const QByteArray &line) -> std::optional<QByteArray> {
        if (line.startsWith("BRightn "))
            return QByteArray("BKchr: 5");
        return test::ScriptedModem::standardAnswer(line);
    };
    net.scripted.lines.clear();
    ASSERT_TRUE(runToEnd(&ParameterExchange::writeParameters));
    const QString brightnessSetting = QStringLiteral("BRightn ") + ownValue(QStringLiteral("BRightn"));
    EXPECT_EQ(net.messages().last(), QStringLiteral("0WRITE PARAMETERS: stopped"));
    EXPECT_FALSE(net.messages().filter(QStringLiteral("the answer to %1 names BKchr").arg(brightnessSetting)).isEmpty())
        << net.messages().join(u'|').toStdString();
    // The setting itself must have gone out, as the answer to it is what stops the write.
    const qsizetype brightness = net.scripted.lines.indexOf(brightnessSetting);
    ASSERT_GE(brightness, 0);
    // Only the abort path's empty lines follow.
    for (const QString &line : net.scripted.lines.mid(brightness + 1))
        EXPECT_TRUE(line.isEmpty()) << line.toStdString();
    EXPECT_TRUE(net.dialogs.texts(QStringLiteral("confirm")).isEmpty());   // no store question
}

} // namespace
} // namespace z7
