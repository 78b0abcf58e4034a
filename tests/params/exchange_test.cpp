#include "support/exchangefixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::waitFor;

class ExchangeTest : public ::testing::Test, protected test::ExchangeFixture
{
protected:
    void read()
    {
        exchange.readParameters();
        ASSERT_TRUE(waitFor([this] { return !exchange.isRunning(); }, 20000));
    }
    void write()
    {
        exchange.writeParameters();
        ASSERT_TRUE(waitFor([this] { return !exchange.isRunning(); }, 20000));
    }
    QStringList keys() const
    {
        QStringList result;
        for (const ParameterRow &row : table.rows())
            result.append(rowKey(row.submenu, row.command));
        return result;
    }
    const ParameterRow *find(const QString &key) const
    {
        for (const ParameterRow &row : table.rows()) {
            if (rowKey(row.submenu, row.command) == key)
                return &row;
        }
        return nullptr;
    }

};

TEST_F(ExchangeTest, Kr330GivesItsParametersSortedBySubmenu)
{
    sim.simulator.modem().setValue("Listen", "1");
    sim.simulator.modem().setValue("PACket Baud", "9600");
    QSignalSpy lock(&busy, &BusyLock::lockChanged);
    read();
    ASSERT_EQ(table.rows().size(), 99);
    const QStringList order = keys();
    EXPECT_EQ(order.mid(0, 3), (QStringList{QStringLiteral("ANotch"), QStringLiteral("BKchr"), QStringLiteral("BRightn")}));
    QStringList submenus;
    for (const ParameterRow &row : table.rows()) {
        EXPECT_EQ(row.option, QStringLiteral("opt"));
        if (submenus.isEmpty() || submenus.last() != row.submenu)
            submenus.append(row.submenu);
    }
    EXPECT_EQ(submenus, (QStringList{QStringLiteral(">"), QStringLiteral("ADECoder"), QStringLiteral("AUdio"),
                                     QStringLiteral("BT"), QStringLiteral("DISPlay"), QStringLiteral("PACket"),
                                     QStringLiteral("PMONitor")}));
    const qsizetype adecoder = order.indexOf(QStringLiteral("ADECoder All"));
    EXPECT_EQ(order.mid(adecoder, 5),
              (QStringList{QStringLiteral("ADECoder All"), QStringLiteral("ADECoder Navtex"), QStringLiteral("ADECoder Quenda"),
                           QStringLiteral("ADECoder Rtty"), QStringLiteral("ADECoder Delay")}));
    EXPECT_EQ(find(QStringLiteral("Listen"))->value, QStringLiteral("1"));
    EXPECT_EQ(find(QStringLiteral("PACket Baud"))->value, QStringLiteral("9600"));
    EXPECT_EQ(find(QStringLiteral("ADECoder Delay"))->value, QStringLiteral("30"));
    EXPECT_EQ(exchange.cleanup().size(), 99);
    EXPECT_TRUE(exchange.rawData().contains(QStringLiteral("MYLevel: 4 (Level-IV If able to use)")));
    ASSERT_EQ(lock.count(), 2);
    EXPECT_FALSE(busy.isLocked());
    const QStringList log = sim.messages();
    EXPECT_TRUE(log.contains(QStringLiteral("0READ PARAMETERS: 99 commands for the KR-330")));
    EXPECT_EQ(log.last(), QStringLiteral("0READ PARAMETERS: 99 values read"));
}

TEST_F(ExchangeTest, Kr320GivesItsEightyOne)
{
    sim.simulator.modem().identity.modelLetter = 'I';
    read();
    EXPECT_EQ(table.rows().size(), 81);
    EXPECT_EQ(find(QStringLiteral("DISPlay Mode")), nullptr);
}

TEST_F(ExchangeTest, RefusedAnswersStillAddTheirRows)
{
    sim.simulator.modem().faults.refusedCommands = {"MYcall"};
    read();
    EXPECT_EQ(table.rows().size(), 99);
    EXPECT_TRUE(engine.hadError());
    EXPECT_EQ(sim.messages().filter(QStringLiteral("ERROR message response")).size(), 1);
}

TEST_F(ExchangeTest, TimeOutKeepsTheRowsReadBeforeAndUnlocks)
{
    sim.simulator.modem().faults.silentCommands = {"BRightn"};
    read();
    EXPECT_TRUE(engine.aborted());
    EXPECT_EQ(table.rows().size(), 12);   // the commands before BRightn in table order
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")), QStringList{QStringLiteral("DoCmdList-TimeOut")});
    EXPECT_FALSE(busy.isLocked());
    EXPECT_EQ(sim.messages().last(), QStringLiteral("0READ PARAMETERS: stopped after 12 values"));
}

TEST_F(ExchangeTest, NoModemLeavesTheTable)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("ANotch"), QStringLiteral("opt"), QStringLiteral("1")}});
    sim.link.setLanPort(1);
    read();
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Modem not detected!")});
    EXPECT_EQ(table.rows().size(), 1);
}

TEST_F(ExchangeTest, WritingAFreshKr320ReadSendsEverySettableRowAndStoresOnYes)
{
    sim.simulator.modem().identity.modelLetter = 'I';
    read();
    const QStringList commands = exchange.buildWriteList();
    EXPECT_EQ(commands.size(), 78);
    EXPECT_TRUE(commands.contains(QStringLiteral("ADECoder All 1")));
    EXPECT_FALSE(commands.contains(QStringLiteral("BT MAC ")));

    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.row(row).command == QStringLiteral("BKchr"))
            table.setValue(row, QStringLiteral("17"));
    }
    sim.dialogs.confirmAnswers = {true};
    write();
    EXPECT_EQ(sim.simulator.modem().value("BKchr"), QByteArray("17"));
    EXPECT_TRUE(waitFor([this] { return sim.simulator.modem().storedValue("BKchr") == "17"; }));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("confirm")),
              QStringList{QStringLiteral("Do you want store all parameters in internal non-volatile memory?")});
    EXPECT_FALSE(busy.isLocked());
}

TEST_F(ExchangeTest, NoMeansNoSap)
{
    read();
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.row(row).command == QStringLiteral("BKchr"))
            table.setValue(row, QStringLiteral("9"));
    }
    sim.dialogs.confirmAnswers = {false};
    write();
    ASSERT_TRUE(sim.type("ANotch"));   // a marker: a SAP would have reached the modem before it
    ASSERT_TRUE(waitFor([this] { return sim.modemReceived.endsWith("\x1b" "ANotch\r"); }));
    EXPECT_EQ(sim.simulator.modem().value("BKchr"), QByteArray("9"));
    EXPECT_EQ(sim.simulator.modem().storedValue("BKchr"), QByteArray("25"));
    EXPECT_FALSE(sim.modemReceived.contains("\x1bSAP\r"));
}

TEST_F(ExchangeTest, WriteListQuotesOffMessageOnlyAndSkipsUnknownRows)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("OFFMessage"), QStringLiteral("opt"), QStringLiteral("Bye all")},
                   {QStringLiteral("PACket"), QStringLiteral("APRS COmment"), QStringLiteral("opt"), QStringLiteral("x y")},
                   {QStringLiteral(">"), QStringLiteral("NOSUCH"), QStringLiteral("opt"), QStringLiteral("1")},
                   {QStringLiteral(">"), QStringLiteral("TIme"), QStringLiteral("opt"), QStringLiteral("10:00")},
                   {QStringLiteral(">"), QStringLiteral("MYcall"), QStringLiteral("opt"), QString()}});
    EXPECT_EQ(exchange.buildWriteList(),
              (QStringList{QStringLiteral("OFFMessage \"Bye all\""), QStringLiteral("MYcall "),
                           QStringLiteral("PACket APRS COmment x y")}));
}

TEST_F(ExchangeTest, ASecondReadReplacesEveryRow)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("FROMFILE"), QStringLiteral("opt"), QStringLiteral("1")}});
    read();
    EXPECT_EQ(find(QStringLiteral("FROMFILE")), nullptr);
    EXPECT_EQ(table.rows().size(), 99);
}

} // namespace
} // namespace z7
