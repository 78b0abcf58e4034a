/*
 * Follows a comparison from the file dialog to the write of the chosen rows. ParameterCompare
 * pairs the modem's settings with a loaded set file and signals when its rows are ready.
 * CompareTable shows those rows, filters them and keeps the check marks; its checked rows then go
 * back to ParameterCompare to be written. The first test runs this whole path on a simulated
 * modem, so it needs a finished read and a prepared file beforehand. The second uses four
 * hand-made rows to check the table alone.
 */
#include "params/comparetable.h"
#include "params/parametercompare.h"
#include "params/parameteractions.h"
#include "params/setfile.h"
#include "params/setfilestore.h"
#include "support/exchangefixture.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// The simulated KR-320 (81 settings, three of them information) beside a
// set prepared from it: five values changed, two settings only a KR-330
// has, and the Bluetooth address, which is read-only, changed too.
class CompareOnClockTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    void SetUp() override
    {
        // Set before connecting, so that the modem answers as a KR-320 from its first
        // identification on.
        sim.simulated().identity.modelLetter = 'I';
        ASSERT_TRUE(sim.connect());
        actions.readParameters();
        ASSERT_TRUE(sim.runUntil([this] { return !busy.isLocked() && !exchange.isRunning(); }, test::ClockMs{20000}));
        ASSERT_EQ(table.rowCount(), 81);
        // A copy, so the edits below go into the file and leave the table as the modem gave it.
        QList<ParameterRow> set = table.rows();
        for (ParameterRow &row : set) {
            // value() gives an empty text for a key that is not in the map, so rows without a
            // planned change keep what was read.
            if (const QString changed = differing.value(rowKey(row.submenu, row.command)); !changed.isEmpty())
                row.value = changed;
            if (rowKey(row.submenu, row.command) == QStringLiteral("BT MAC"))
                row.value = QStringLiteral("00:11:22:33:44:55");
        }
        // These two rows have no partner in the modem's table and bring the file to 83 rows.
        set.append({QStringLiteral("ADECoder"), QStringLiteral("Delay"), QStringLiteral("opt"), QStringLiteral("60")});
        set.append({QStringLiteral("AUdio"), QStringLiteral("Level"), QStringLiteral("opt"), QStringLiteral("70")});
        // An empty return means that the file was saved.
        ASSERT_TRUE(saveSetFile(set, dir.filePath(QStringLiteral("prepared.setk320")), defaultSetFileSeed).isEmpty());
    }

    // Leaves out the rows that are the same. Comparing the whole map then also shows that no other
    // row was reported.
    QMap<QString, QString> classes() const
    {
        QMap<QString, QString> result;
        for (const ComparedRow &row : compare.rows()) {
            if (row.comparison != Comparison::Same)
                result.insert(rowKey(row.submenu, row.command), comparisonText(row.comparison));
        }
        return result;
    }

    QTemporaryDir dir;
    SetFileStore &files = sim.modem.setFiles();
    ParameterActions &actions = sim.modem.parameters();
    // Declared after actions, which it is given on construction.
    ParameterCompare compare{actions};
    const QMap<QString, QString> differing = {{QStringLiteral("CSDelay"), QStringLiteral("17")},
                                              {QStringLiteral("BRightn"), QStringLiteral("9")},
                                              {QStringLiteral("ANotch"), QStringLiteral("1")},
                                              {QStringLiteral("PACket MYcall"), QStringLiteral("DL1ABC")},
                                              {QStringLiteral("CBdetector"), QStringLiteral("2")}};
};

TEST_F(CompareOnClockTest, ClassesEachRowAndWritesExactlyTheCheckedRows)
{
    // The answer is queued before start(), which asks for the file through the dialogs.
    sim.dialogs.fileAnswers = {dir.filePath(QStringLiteral("prepared.setk320"))};
    bool ready = false;
    QObject::connect(&compare, &ParameterCompare::ready, [&ready] { ready = true; });
    // The byte count before the start shows afterwards whether the comparison sent anything to the
    // modem.
    const qsizetype receivedBefore = sim.side.received.size();
    compare.start();
    ASSERT_TRUE(sim.runUntil([&ready] { return ready; }, test::ClockMs{20000}));
    // The settings read in this link session served; the modem was not asked again.
    EXPECT_EQ(sim.side.received.size(), receivedBefore);
    EXPECT_EQ(compare.fileModel(), 9);

    QMap<QString, QString> expected;
    for (const QString &key : differing.keys())
        expected.insert(key, QStringLiteral("differs"));
    expected.insert(QStringLiteral("ADECoder Delay"), QStringLiteral("only in the file"));
    expected.insert(QStringLiteral("AUdio Level"), QStringLiteral("only in the file"));
    for (const char *info : {"BT MAC", "DAte", "TIme"})
        expected.insert(QLatin1String(info), QStringLiteral("read-only"));
    EXPECT_EQ(classes(), expected);

    CompareTable view;
    view.setRows(compare.rows());
    // The five counts add up to the 83 rows of the file: 81 from the modem, of which 5 differ, 3
    // are read-only and 73 are the same, and the 2 added ones.
    EXPECT_EQ(view.summary(), QStringLiteral("5 differ, 2 only in the file, 0 only in the modem, 3 read-only, 73 the same"));
    view.setDifferencesOnly(true);
    // The filter keeps the 5 differing rows and the 2 found only in the file; read-only rows are
    // hidden although BT MAC has another value there.
    ASSERT_EQ(view.rowCount(), 7);
    for (int row = 0; row < view.rowCount(); ++row) {
        const QString key = view.data(view.index(row, CompareTable::CommandColumn)).toString();
        // Rows are found by their command, because their numbers depend on the filter.
        if (key == QStringLiteral("BRightn") || key == QStringLiteral("ANotch"))
            view.setData(view.index(row, CompareTable::CommandColumn), Qt::Unchecked, Qt::CheckStateRole);
    }
    const QList<ParameterRow> chosen = view.checkedRows();
    // Differing rows start checked, so 5 less the 2 unchecked leaves 3. The rows only in the file
    // are not among them.
    ASSERT_EQ(chosen.size(), 3);

    const qsizetype writeStart = sim.side.received.size();
    compare.writeSelected(chosen);
    ASSERT_TRUE(sim.runUntil([this] { return sim.simulated().value("CSDelay") == "17" && !busy.isLocked(); }, test::ClockMs{20000}));
    // The value in the simulator shows that one setting arrived; the exchange must also have ended
    // before the received bytes can be counted.
    ASSERT_TRUE(sim.runUntil([this] { return !exchange.isRunning(); }, test::ClockMs{5000}));
    // Exactly the checked settings went: the engine's commands end in CR CR.
    QStringList settings;
    // An escape character starts each command, so splitting there gives one frame per command. A
    // query for a parameter ends in the same two carriage returns, so the list would also grow if
    // the backup had read the modem again.
    for (const QByteArray &frame : sim.side.received.mid(writeStart).split('\x1b')) {
        if (frame.endsWith("\r\r"))
            settings.append(QString::fromLatin1(frame.chopped(2)));
    }
    // Sorted because the test is about which settings went, not about their order.
    settings.sort();
    EXPECT_EQ(settings, (QStringList{QStringLiteral("CBdetector 2"), QStringLiteral("CSDelay 17"),
                                     QStringLiteral("PACket MYcall DL1ABC")}));
    // The two unchecked settings keep the modem's own values although the file holds others.
    EXPECT_EQ(sim.simulated().value("BRightn"), QByteArray("5"));
    EXPECT_EQ(sim.simulated().value("ANotch"), QByteArray("0"));
    // Like every write, after a backup.
    EXPECT_EQ(actions.backup().lastFile().isEmpty(), false);
}

TEST(CompareTable, OnlyDifferingRowsHaveCheckBoxesAndTheFilterKeepsWhatDiffers)
{
    ComparedRow same{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("25"), QStringLiteral("25"),
                     Comparison::Same, ptInt, QStringLiteral("25")};
    ComparedRow differs{QStringLiteral(">"), QStringLiteral("CSDelay"), QStringLiteral("5"), QStringLiteral("17"),
                        Comparison::Differs, ptInt, QStringLiteral("5")};
    ComparedRow onlyModem{QStringLiteral(">"), QStringLiteral("ANotch"), QStringLiteral("0"), std::nullopt,
                          Comparison::OnlyInModem, ptBol, QStringLiteral("0")};
    ComparedRow readOnly{QStringLiteral("BT"), QStringLiteral("MAC"), QStringLiteral("A"), QStringLiteral("B"),
                         Comparison::ReadOnly, ptInf, std::nullopt};
    CompareTable table;
    table.setRows({same, differs, onlyModem, readOnly});
    ASSERT_EQ(table.rowCount(), 4);
    EXPECT_EQ(table.data(table.index(1, CompareTable::StateColumn)).toString(), QStringLiteral("differs"));
    // A value missing on the file side is shown as an empty cell.
    EXPECT_EQ(table.data(table.index(2, CompareTable::FileColumn)).toString(), QString());
    // Same, only in the modem and read-only: these rows offer no check box, and a direct setData()
    // is refused as well, so a view cannot get round the flags.
    for (int row : {0, 2, 3}) {
        EXPECT_FALSE(table.flags(table.index(row, 0)) & Qt::ItemIsUserCheckable) << row;
        EXPECT_FALSE(table.setData(table.index(row, 0), Qt::Checked, Qt::CheckStateRole)) << row;
    }
    EXPECT_EQ(table.data(table.index(1, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    // The row to write takes the file's 17, not the modem's 5.
    EXPECT_EQ(table.checkedRows(), (QList<ParameterRow>{{QStringLiteral(">"), QStringLiteral("CSDelay"),
                                                         QStringLiteral("opt"), QStringLiteral("17")}}));
    table.setDifferencesOnly(true);
    ASSERT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.data(table.index(1, 0)).toString(), QStringLiteral("ANotch"));
    // Row numbers are those of the filtered view. CSDelay is row 0 here and row 1 again once the
    // filter is off, so the check mark has to belong to the row itself and not to its position.
    table.setChecked(0, false);
    EXPECT_TRUE(table.checkedRows().isEmpty());
    table.setDifferencesOnly(false);
    EXPECT_FALSE(table.isChecked(1));   // the choice survives the filter
}

} // namespace
} // namespace z7
