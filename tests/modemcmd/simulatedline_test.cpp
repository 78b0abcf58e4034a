// Identification and the command list on a line like a real one: latency,
// answers in pieces, status lines while idle, 115200 baud, on both links.
// Every line runs with the modem's timing on the hand-driven clock; the line
// with everything at once also in real time over TCP and the pty.
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "params/description.h"
#include "core/progress.h"
#include "support/jobs.h"
#include "support/simulatedline.h"
#include "support/simmodemonsocket.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

template <class Sim>
class SimulatedLineCommands : public ::testing::TestWithParam<test::SimulatedLineCase>
{
protected:
    using Ms = typename Sim::Ms;

    void SetUp() override { test::putOnSimulatedLine(sim, GetParam().conditions.line); }

    void identificationFillsTheModemRecord();
    void everyAnswerBelongsToItsCommand();

    Sim sim{GetParam().link};
    ModemIdentifier &identifier = sim.modem.identifier();
};

using SimulatedLineCommandTest = SimulatedLineCommands<test::SimModemOnSocket>;
using SimulatedLineCommandOnClockTest = SimulatedLineCommands<test::SimModemOnClock>;

template <class Sim>
void SimulatedLineCommands<Sim>::identificationFillsTheModemRecord()
{
    sim::SimIdentity &id = sim.simulated().identity;
    id.idWord = 0x0000BEEF;
    ASSERT_EQ(test::detectModem(sim.modem, sim), true);
    const TModemData &data = sim.modem.record();
    EXPECT_EQ(data.astrKvtTyp, QByteArray("KR-330"));
    EXPECT_EQ(data.astrKvtFirmVer, id.firmware);
    EXPECT_EQ(data.astrKvtBiosVer, id.bios);
    EXPECT_EQ(data.astrKvtFirmAttr, id.attribute);
    EXPECT_EQ(data.astrKvtSerNr, id.serialNumber);
    EXPECT_EQ(data.astrBtKey, id.passKey);
    EXPECT_EQ(data.carId, 0x0000BEEFU);
}

// Every answer the engine hands over is its own command's answer, whole.
template <class Sim>
void SimulatedLineCommands<Sim>::everyAnswerBelongsToItsCommand()
{
    ASSERT_EQ(test::detectModem(sim.modem, sim), true);   // which also switches the status lines off
    CommandListEngine &engine = sim.modem.engine();
    ModemSession *session = sim.link.beginSession(QStringLiteral("TEST"));
    // Every third setting of the KR-330, the two-line answers among them.
    QStringList commands;
    const QList<QByteArray> all = commandsForModem(builtInDescriptionTable(), 8);
    for (qsizetype i = 0; i < all.size(); i += 3)
        commands.append(QString::fromLatin1(all[i]));
    commands << QStringLiteral("PACket APRS COmment") << QStringLiteral("PACket APRS STatus") << QStringLiteral("BT PASSKEY");
    QList<std::pair<QByteArray, QByteArray>> answers;
    bool ended = false;
    engine.start(
        *session, commands, [&] { answers.append({engine.lastCommand(), engine.answer()}); }, [&] { ended = true; });
    ASSERT_TRUE(sim.runUntil([&] { return ended; }, Ms{60000}));
    EXPECT_FALSE(engine.aborted()) << sim.messages().join(u'|').toStdString();
    ASSERT_EQ(answers.size(), commands.size());
    for (const auto &[command, answer] : answers) {
        const QByteArray name = command == "BT PASSKEY" ? QByteArray("Bluetooth passkey") : command;
        EXPECT_TRUE(answer.startsWith(name + ": ")) << command.constData() << " got " << answer.constData();
        EXPECT_TRUE(answer.endsWith(CommandListEngine::promptPattern)) << command.constData();
        EXPECT_EQ(answer.count("cmd: "), 2) << command.constData();
    }
}

Z7_TEST_P_REAL_AND_ON_CLOCK(SimulatedLineCommandTest, SimulatedLineCommandOnClockTest, IdentificationFillsTheModemRecord,
                            identificationFillsTheModemRecord)

Z7_TEST_P_REAL_AND_ON_CLOCK(SimulatedLineCommandTest, SimulatedLineCommandOnClockTest, EveryAnswerBelongsToItsCommand,
                            everyAnswerBelongsToItsCommand)

INSTANTIATE_TEST_SUITE_P(Lines, SimulatedLineCommandOnClockTest, ::testing::ValuesIn(test::simulatedLineCases()),
                         test::simulatedLineCaseName);
INSTANTIATE_TEST_SUITE_P(Lines, SimulatedLineCommandTest, ::testing::ValuesIn(test::simulatedLineCasesNamed("Everything")),
                         test::simulatedLineCaseName);

} // namespace
} // namespace z7
