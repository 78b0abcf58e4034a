// The window's ways of sending settings with a hostile row among good ones:
// the table's write (after a load or the editor) and compare's "write
// selected". The whole set is refused, the row named, and not one setting
// reaches the simulated modem.
#include "params/parameteractions.h"
#include "params/setfile.h"
#include "support/exchangefixture.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

struct HostileRowCase
{
    const char *name;
    QString key;     // "submenu command" as the description spells it
    QString value;
};

void PrintTo(const HostileRowCase &c, std::ostream *out)
{
    *out << c.name;
}

class WindowWriteCheckOnClockTest : public ::testing::TestWithParam<HostileRowCase>, protected test::ExchangeOnClockFixture
{
protected:
    static ParameterRow row(const QString &key, const QString &value)
    {
        return {submenuText(key), commandText(key), QStringLiteral("opt"), value};
    }

    // Good rows around the hostile one.
    static QList<ParameterRow> rowsWith(const HostileRowCase &hostile)
    {
        return {row(QStringLiteral("BKchr"), QStringLiteral("9")), row(hostile.key, hostile.value),
                row(QStringLiteral("Listen"), QStringLiteral("1"))};
    }

    // Connects and reads the KR-330, so that the table knows its model.
    void SetUp() override
    {
        ASSERT_TRUE(sim.connect());
        actions.readParameters();
        ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked() && !exchange.isRunning(); }, test::ClockMs{20000}));
        ASSERT_EQ(table.rowCount(), 99);
        receivedBefore = sim.side.received.size();
    }

    // Runs a write and expects it refused whole: its box names the row, and
    // nothing but what the gate may send reached the modem.
    void expectRefusedWhole(const std::function<void()> &write)
    {
        std::optional<JobResult> result;
        QObject::connect(&actions, &ParameterActions::writeFinished, &actions, [&result](const JobResult &r) { result = r; },
                         Qt::SingleShotConnection);
        write();
        ASSERT_TRUE(sim.runUntil([&] { return result.has_value() && !busy.isLocked(); }, test::ClockMs{20000}));
        EXPECT_EQ(result->outcome, JobOutcome::Refused);
        EXPECT_EQ(result->cause, JobCause::BadInput);
        const QStringList errors = sim.dialogs.texts(QStringLiteral("error"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.first().startsWith(QStringLiteral("1 row cannot be written, so none of the parameters was sent:")))
            << errors.first().toStdString();
        EXPECT_TRUE(errors.first().contains(QStringLiteral(" (%1): ").arg(GetParam().key))) << errors.first().toStdString();
        const QByteArray sent = sim.side.received.mid(receivedBefore);
        for (const char *setting : {"BKchr 9", "Listen 1", "SAP"})
            EXPECT_FALSE(sent.contains(setting)) << setting;
        EXPECT_EQ(sim.simulated().value("BKchr"), QByteArray("25"));
    }

    ParameterActions &actions = sim.modem.parameters();
    qsizetype receivedBefore = 0;
};

TEST_P(WindowWriteCheckOnClockTest, TheTablesWriteRefusesTheWholeSet)
{
    table.setRows(rowsWith(GetParam()));
    sim.dialogs.confirmAnswers = {true, true};
    expectRefusedWhole([this] { actions.writeParameters(); });
}

TEST_P(WindowWriteCheckOnClockTest, ComparesWriteSelectedRefusesTheWholeSet)
{
    sim.dialogs.confirmAnswers = {true, true};
    expectRefusedWhole([this] { actions.writeRows(rowsWith(GetParam()), table.modelType()); });
}

INSTANTIATE_TEST_SUITE_P(
    Rows, WindowWriteCheckOnClockTest,
    ::testing::Values(HostileRowCase{"Esc", QStringLiteral("MYcall"), QStringLiteral("DL1\x1bSAP")},
                      HostileRowCase{"Cr", QStringLiteral("MYcall"), QStringLiteral("DL1ABC\rUPDATE")},
                      HostileRowCase{"Lf", QStringLiteral("PACket APRS COmment"), QStringLiteral("one\nAESKEY 00")},
                      HostileRowCase{"Backspace", QStringLiteral("MYcall"), QStringLiteral("DL1\b\bABC")},
                      HostileRowCase{"Nul", QStringLiteral("PACket APRS STatus"), QString(QStringLiteral("QRV")).append(QChar(0)).append(u'x')},
                      HostileRowCase{"CWithCaron", QStringLiteral("PACket APRS COmment"), QStringLiteral("Dob\u010D")},
                      HostileRowCase{"EWithCaron", QStringLiteral("MYcall"), QStringLiteral("\u011BDL1")},
                      HostileRowCase{"QuoteInAQuotedValue", QStringLiteral("OFFMessage"), QStringLiteral("bye\" SAP \"")},
                      HostileRowCase{"OutOfRange", QStringLiteral("ADECoder Delay"), QStringLiteral("301")},
                      HostileRowCase{"NoSuchChoice", QStringLiteral("PACket APRS"), QStringLiteral("3")},
                      HostileRowCase{"TooLong", QStringLiteral("OFFMessage"), QString(21, u'x')},
                      HostileRowCase{"PrefixOfACommand", QStringLiteral("PACket APR"), QStringLiteral("1")},
                      HostileRowCase{"UnknownCommand", QStringLiteral("NOSUCH"), QStringLiteral("1")}),
    [](const ::testing::TestParamInfo<HostileRowCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace z7
