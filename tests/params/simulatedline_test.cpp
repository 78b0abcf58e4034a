// "read parameters" and "write parameters" on a line like a real one:
// latency, answers in pieces, status lines while idle, 115200 baud, on both
// links. Every row must hold its own command's value. Every line runs with
// the modem's timing on the hand-driven clock; the line with everything at
// once also in real time over TCP and the pty.
#include "modemsim/simtable.h"
#include "support/exchangefixture.h"
#include "support/simulatedline.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace z7 {
namespace {

template <class Fixture>
class SimulatedLineParameters : public ::testing::TestWithParam<test::SimulatedLineCase>, protected Fixture
{
protected:
    using Ms = typename Fixture::Ms;

    SimulatedLineParameters()
        : Fixture(GetParam().link)
    {
    }

    void SetUp() override
    {
        test::putOnSimulatedLine(this->sim, GetParam().conditions.line);
        distinctValues();
    }

    void readGivesEveryRowItsOwnValue();
    void writeSetsEveryValueItWasGiven();

    // Values that differ from their neighbours', so that a value in the wrong
    // row shows.
    void distinctValues()
    {
        sim::SimModem &modem = this->sim.simulated();
        int i = 0;
        for (const sim::SimParameter &parameter : modem.parameters().parameters()) {
            ++i;
            if (parameter.kind == sim::SimKind::Switch)
                modem.setValue(parameter.command, i % 2 == 0 ? "1" : "0");
            else if (parameter.kind == sim::SimKind::Range || parameter.kind == sim::SimKind::Choice)
                modem.setValue(parameter.command, QByteArray::number(parameter.min + i % (parameter.max - parameter.min + 1)));
        }
        modem.setValue("PACket Baud", "r600");
    }

    // What the table must show for a command of the simulated modem.
    QString expectedValue(const QString &command) const
    {
        const sim::SimModem &modem = this->sim.simulated();
        if (command == QStringLiteral("BT PASSKEY"))
            return QString::fromLatin1(modem.identity.passKey);
        if (command == QStringLiteral("BT MAC"))
            return QStringLiteral("00:1A:7D:DA:71:13");
        if (command == QStringLiteral("DISPlay Bandwidth"))
            return QStringLiteral("3000 Hz");
        return QString::fromLatin1(modem.value(command.toLatin1()));
    }

    void run(void (ParameterExchange::*action)())
    {
        (this->exchange.*action)();
        ASSERT_TRUE(this->sim.runUntil([this] { return !this->exchange.isRunning() && !this->busy.isLocked(); }, Ms{60000}));
        ASSERT_FALSE(this->engine.aborted());
    }
};

using SimulatedLineParametersTest = SimulatedLineParameters<test::ExchangeOnSocketFixture>;
using SimulatedLineParametersOnClockTest = SimulatedLineParameters<test::ExchangeOnClockFixture>;

// A row that took another command's answer (a preamble's prompt, a status
// line) shows a wrong value, and the rows after it move down.
template <class Fixture>
void SimulatedLineParameters<Fixture>::readGivesEveryRowItsOwnValue()
{
    run(&ParameterExchange::readParameters);
    ASSERT_EQ(this->table.rows().size(), 99);
    static const QRegularExpression date(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}$"));
    static const QRegularExpression time(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"));
    QStringList wrong;
    for (const ParameterRow &row : this->table.rows()) {
        const QString command = rowKey(row.submenu, row.command);
        const bool right = command == QStringLiteral("DAte")   ? date.match(row.value).hasMatch()
                           : command == QStringLiteral("TIme") ? time.match(row.value).hasMatch()
                                                               : row.value == expectedValue(command);
        if (!right)
            wrong.append(command + QStringLiteral(" shows \"") + row.value + QStringLiteral("\""));
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " rows wrong, the first: "
                                 << wrong.mid(0, 3).join(QStringLiteral("; ")).toStdString();
}

// Each command's answer goes with the command: the transcript lines stay in step.
template <class Fixture>
void SimulatedLineParameters<Fixture>::writeSetsEveryValueItWasGiven()
{
    this->table.setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("17")},
                   {QStringLiteral("ADECoder"), QStringLiteral("Delay"), QStringLiteral("opt"), QStringLiteral("120")},
                   {QStringLiteral(">"), QStringLiteral("Listen"), QStringLiteral("opt"), QStringLiteral("1")},
                   {QStringLiteral(">"), QStringLiteral("OFFMessage"), QStringLiteral("opt"), QStringLiteral("See you")},
                   {QStringLiteral("PACket"), QStringLiteral("Baud"), QStringLiteral("opt"), QStringLiteral("9600")}});
    this->sim.dialogs.confirmAnswers = {true};   // store them
    run(&ParameterExchange::writeParameters);
    const sim::SimModem &modem = this->sim.simulated();
    EXPECT_EQ(modem.value("BKchr"), QByteArray("17"));
    EXPECT_EQ(modem.value("ADECoder Delay"), QByteArray("120"));
    EXPECT_EQ(modem.value("Listen"), QByteArray("1"));
    EXPECT_EQ(modem.value("OFFMessage"), QByteArray("See you"));
    EXPECT_EQ(modem.value("PACket Baud"), QByteArray("9600"));
    EXPECT_TRUE(this->sim.runUntil([&] { return modem.storedValue("BKchr") == "17"; }, Ms{5000}));
    // The transcript gives each command its own answer's value.
    // In table order; a command with its value has no description, so ON stays ON.
    const QStringList expected{QStringLiteral("BKchr 17 > 17"), QStringLiteral("Listen 1 > ON"),
                               QStringLiteral("OFFMessage \"See you\" > See you"), QStringLiteral("ADECoder Delay 120 > 120"),
                               QStringLiteral("PACket Baud 9600 > STANDARD 9600 baud")};
    EXPECT_EQ(this->exchange.cleanup().join(u'|').toStdString(), expected.join(u'|').toStdString());
}

Z7_TEST_P_REAL_AND_ON_CLOCK(SimulatedLineParametersTest, SimulatedLineParametersOnClockTest, ReadGivesEveryRowItsOwnValue,
                            readGivesEveryRowItsOwnValue)

Z7_TEST_P_REAL_AND_ON_CLOCK(SimulatedLineParametersTest, SimulatedLineParametersOnClockTest, WriteSetsEveryValueItWasGiven,
                            writeSetsEveryValueItWasGiven)

INSTANTIATE_TEST_SUITE_P(Lines, SimulatedLineParametersOnClockTest, ::testing::ValuesIn(test::simulatedLineCases()),
                         test::simulatedLineCaseName);
INSTANTIATE_TEST_SUITE_P(Lines, SimulatedLineParametersTest, ::testing::ValuesIn(test::simulatedLineCasesNamed("Everything")),
                         test::simulatedLineCaseName);

} // namespace
} // namespace z7
