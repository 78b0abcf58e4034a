/*
 * Tests reading all parameters of the simulated modem into the table and writing them back. Each
 * test prepares the simulator or the table, starts the exchange, and runs the simulation until it
 * has stopped. The checks then compare the table, the simulator's working and stored values, the
 * dialogs shown and the message log. The tests are shared between two fixtures through a class
 * template, and the one chosen decides whether the bytes go over the hand-driven clock or a
 * socket.
 */
#include "support/exchangefixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The read and the write of the simulated KR-330: on the hand-driven clock,
// where the line is incidental, and over TCP where it is not.
template <class Fixture>
class Exchange : public ::testing::Test, protected Fixture
{
protected:
    using Ms = typename Fixture::Ms;

    // The call only starts the exchange; the loop then drives the simulation until it is over. The
    // "this->" is needed because the members come from a base class that depends on the template
    // parameter.
    void read()
    {
        this->exchange.readParameters();
        ASSERT_TRUE(this->sim.runUntil([this] { return !this->exchange.isRunning(); }, Ms{20000}));
    }
    void write()
    {
        this->exchange.writeParameters();
        ASSERT_TRUE(this->sim.runUntil([this] { return !this->exchange.isRunning(); }, Ms{20000}));
    }
    QStringList keys() const
    {
        QStringList result;
        for (const ParameterRow &row : this->table.rows())
            result.append(rowKey(row.submenu, row.command));
        return result;
    }
    // Gives nullptr for a key without a row. The pointer is meant for immediate use, as a new read
    // or setRows replaces the rows.
    const ParameterRow *find(const QString &key) const
    {
        for (const ParameterRow &row : this->table.rows()) {
            if (rowKey(row.submenu, row.command) == key)
                return &row;
        }
        return nullptr;
    }
};

using ExchangeTest = Exchange<test::ExchangeOnSocketFixture>;
using ExchangeOnClockTest = Exchange<test::ExchangeOnClockFixture>;

TEST_F(ExchangeOnClockTest, Kr330GivesItsParametersSortedBySubmenu)
{
    sim.simulated().setValue("Listen", "1");
    sim.simulated().setValue("PACket Baud", "9600");
    // Created before the read so that it sees both changes of the lock, taken and released, which
    // are the two signals counted below.
    QSignalSpy lock(&busy, &BusyLock::lockChanged);
    read();
    ASSERT_EQ(table.rows().size(), 99);
    const QStringList order = keys();
    EXPECT_EQ(order.mid(0, 3), (QStringList{QStringLiteral("ANotch"), QStringLiteral("BKchr"), QStringLiteral("BRightn")}));
    QStringList submenus;
    for (const ParameterRow &row : table.rows()) {
        EXPECT_EQ(row.option, QStringLiteral("opt"));
        // A submenu is added whenever it differs from that of the row before. If its rows were
        // scattered, it would appear twice, so the list of seven also proves that each group is in
        // one piece.
        if (submenus.isEmpty() || submenus.last() != row.submenu)
            submenus.append(row.submenu);
    }
    EXPECT_EQ(submenus, (QStringList{QStringLiteral(">"), QStringLiteral("ADECoder"), QStringLiteral("AUdio"),
                                     QStringLiteral("BT"), QStringLiteral("DISPlay"), QStringLiteral("PACket"),
                                     QStringLiteral("PMONitor")}));
    const qsizetype adecoder = order.indexOf(QStringLiteral("ADECoder All"));
    // Within a submenu the order is not alphabetical: Delay stands behind Rtty.
    EXPECT_EQ(order.mid(adecoder, 5),
              (QStringList{QStringLiteral("ADECoder All"), QStringLiteral("ADECoder Navtex"), QStringLiteral("ADECoder Quenda"),
                           QStringLiteral("ADECoder Rtty"), QStringLiteral("ADECoder Delay")}));
    EXPECT_EQ(find(QStringLiteral("Listen"))->value, QStringLiteral("1"));
    EXPECT_EQ(find(QStringLiteral("PACket Baud"))->value, QStringLiteral("9600"));
    EXPECT_EQ(find(QStringLiteral("ADECoder Delay"))->value, QStringLiteral("30"));
    EXPECT_EQ(exchange.cleanup().size(), 99);
    // The raw text keeps the remark in parentheses that cleaning removes from a value.
    EXPECT_TRUE(exchange.rawData().contains(QStringLiteral("MYLevel: 4 (Level-IV If able to use)")));
    ASSERT_EQ(lock.count(), 2);
    EXPECT_FALSE(busy.isLocked());
    const QStringList log = sim.messages();
    EXPECT_TRUE(log.contains(QStringLiteral("0READ PARAMETERS: 99 commands for the KR-330")));
    EXPECT_EQ(log.last(), QStringLiteral("0READ PARAMETERS: 99 values read"));
}

TEST_F(ExchangeOnClockTest, Kr320GivesItsEightyOne)
{
    sim.simulated().identity.modelLetter = 'I';
    read();
    EXPECT_EQ(table.rows().size(), 81);
    // A read asks only for commands that the model knows, and DISPlay Mode is not one of a
    // KR-320's.
    EXPECT_EQ(find(QStringLiteral("DISPlay Mode")), nullptr);
}

TEST_F(ExchangeOnClockTest, RefusedAnswersStillAddTheirRows)
{
    // An error answer must not cost the row: the count stays at 99, and the refusal shows in the
    // engine's error flag and in one log message.
    sim.simulated().faults.refusedCommands = {"MYcall"};
    read();
    EXPECT_EQ(table.rows().size(), 99);
    EXPECT_TRUE(engine.hadError());
    EXPECT_EQ(sim.messages().filter(QStringLiteral("ERROR message response")).size(), 1);
}

TEST_F(ExchangeOnClockTest, TimeOutKeepsTheRowsReadBeforeAndUnlocks)
{
    sim.simulated().faults.silentCommands = {"BRightn"};
    read();
    EXPECT_TRUE(engine.aborted());
    // Twelve rows come before BRightn although it is third in the sorted table: commands are sent
    // in the order of the description table, and sorting concerns the display.
    EXPECT_EQ(table.rows().size(), 12);   // the commands before BRightn in table order
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")), QStringList{QStringLiteral("DoCmdList-TimeOut")});
    EXPECT_FALSE(busy.isLocked());
    EXPECT_EQ(sim.messages().last(), QStringLiteral("0READ PARAMETERS: stopped after 12 values"));
}

TEST_F(ExchangeTest, NoModemLeavesTheTable)
{
    table.setRows({{QStringLiteral(">"), QStringLiteral("ANotch"), QStringLiteral("opt"), QStringLiteral("1")}});
    // Points the link at a port where no simulator answers. The row set before must survive, so
    // the table may not be emptied before a modem has been found.
    sim.link.setLanPort(1);
    read();
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Modem not detected!")});
    EXPECT_EQ(table.rows().size(), 1);
}

TEST_F(ExchangeOnClockTest, WritingAFreshKr320ReadSendsEverySettableRowAndStoresOnYes)
{
    sim.simulated().identity.modelLetter = 'I';
    read();
    const QStringList commands = exchange.buildWriteList();
    // Of the 81 rows read, three are not settable and give no command; BT MAC is one of those.
    EXPECT_EQ(commands.size(), 78);
    EXPECT_TRUE(commands.contains(QStringLiteral("ADECoder All 1")));
    EXPECT_FALSE(commands.contains(QStringLiteral("BT MAC ")));

    for (int row = 0; row < table.rowCount(); ++row) {
        // Changed through the table like an edit by the user, so that one value differs from what
        // the modem already holds.
        if (table.row(row).command == QStringLiteral("BKchr"))
            table.setValue(row, QStringLiteral("17"));
    }
    sim.dialogs.confirmAnswers = {true};
    write();
    EXPECT_EQ(sim.simulated().value("BKchr"), QByteArray("17"));
    // Working and stored values are separate in the simulator. Only the yes to the question copies
    // the new value to the stored side, and that may take a little longer than the write.
    EXPECT_TRUE(sim.runUntil([this] { return sim.simulated().storedValue("BKchr") == "17"; }, test::ClockMs{5000}));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("confirm")),
              QStringList{QStringLiteral("Do you want store all parameters in internal non-volatile memory?")});
    EXPECT_FALSE(busy.isLocked());
}

TEST_F(ExchangeOnClockTest, NoMeansNoSap)
{
    read();
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.row(row).command == QStringLiteral("BKchr"))
            table.setValue(row, QStringLiteral("9"));
    }
    sim.dialogs.confirmAnswers = {false};
    write();
    // A missing command cannot be waited for. Bytes arrive in order, so once this later command is
    // there, a SAP sent earlier would be there too.
    ASSERT_TRUE(sim.type("ANotch"));   // a marker: a SAP would have reached the modem before it
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the A of ANotch is one. The SAP literal below needs no split, as S is not a hex digit.
    ASSERT_TRUE(sim.runUntil([this] { return sim.side.received.endsWith("\x1b" "ANotch\r"); }, test::ClockMs{5000}));
    EXPECT_EQ(sim.simulated().value("BKchr"), QByteArray("9"));
    // The write itself took effect, working value 9, but the stored value is still the old 25.
    EXPECT_EQ(sim.simulated().storedValue("BKchr"), QByteArray("25"));
    EXPECT_FALSE(sim.side.received.contains("\x1bSAP\r"));
}

// Both texts contain a blank, yet only OFFMessage is quoted. NOSUCH and TIme give no command, and
// an empty value still gives one, "MYcall " with its trailing blank. The list does not follow the
// rows as given: MYcall was last and comes before the PACket command.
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

TEST_F(ExchangeOnClockTest, ASecondReadReplacesEveryRow)
{
    // A row that no modem reports must be gone after the read, so rows are replaced and not
    // merged.
    table.setRows({{QStringLiteral(">"), QStringLiteral("FROMFILE"), QStringLiteral("opt"), QStringLiteral("1")}});
    read();
    EXPECT_EQ(find(QStringLiteral("FROMFILE")), nullptr);
    EXPECT_EQ(table.rows().size(), 99);
}

} // namespace
} // namespace z7
