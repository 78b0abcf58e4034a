/*
 * Runs a parameter write on a simulated modem and checks the backup file that is saved ahead of
 * it. A test connects, reads the table, changes rows and writes; the backup then stores the
 * modem's old values before the settings go out. The results are checked in the folder, in the
 * simulator's values and received bytes, and in the messages and dialogs. The fixture's write()
 * has to cover both a finished write and one that a failed backup stops. The last test needs no
 * modem and checks how a file name is built.
 */
#include "core/modeltable.h"
#include "params/parameteractions.h"
#include "params/setfile.h"
#include "params/setfilestore.h"
#include "support/exchangefixture.h"
#include "support/testutil.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace z7 {
namespace {

// The PARAMETERS page's actions on the simulated KR-330, with settings/ in
// a folder of the test's own.
class BackupOnClockTest : public ::testing::Test, protected test::ExchangeOnClockFixture
{
protected:
    // Searches by the joined key and gives -1 when no row has it, so the tests call it after a
    // complete read.
    int rowOf(const QString &key) const
    {
        for (int i = 0; i < table.rowCount(); ++i) {
            if (rowKey(table.row(i).submenu, table.row(i).command) == key)
                return i;
        }
        return -1;
    }

    // True only for a complete read: the busy lock is free, the exchange has stopped and all 99
    // rows are there.
    bool read()
    {
        actions.readParameters();
        return sim.runUntil([this] { return !busy.isLocked() && !exchange.isRunning(); }, test::ClockMs{20000})
               && table.rowCount() == 99;
    }

    // Starts a write and waits until the backup and the write are over.
    bool write()
    {
        // Connected before the write starts, so that an early end is not missed. The connection
        // removes itself after one signal, which keeps a second write() in the same test from
        // counting twice.
        QObject::connect(&exchange, &ParameterExchange::finished, &exchange, [this] { ++writesEnded; },
                         Qt::SingleShotConnection);
        const int before = writesEnded;
        const qsizetype boxes = sim.dialogs.boxes.size();
        actions.writeParameters();
        // A failed backup stops the write before the exchange has anything to finish, so a new
        // dialog box counts as an end too. The lock must also be free, or the caller would look at
        // the results too early. The references captured here stay valid because runUntil()
        // returns before this function does.
        return sim.runUntil(
            [&] { return (writesEnded > before || sim.dialogs.boxes.size() > boxes) && !busy.isLocked(); }, test::ClockMs{30000});
    }

    // Names only, sorted by name. A folder that does not exist gives an empty list, so a test
    // without backups needs no special case.
    QStringList backups() const
    {
        return QDir(files.backupFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Counts queries: the two carriage returns must follow the name directly, so the setting
    // "CSDelay 17" is not counted as a read of CSDelay.
    int readsOf(const QByteArray &command) const { return static_cast<int>(sim.side.received.count('\x1b' + command + "\r\r")); }

    SetFileStore &files = sim.modem.setFiles();
    ParameterActions &actions = sim.modem.parameters();
    int writesEnded = 0;
};

TEST_F(BackupOnClockTest, AWriteLeavesABackupThatLoadsBackToTheValuesBeforeIt)
{
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(read());
    // A copy taken before the edits; later changes to the table do not reach it.
    const QList<ParameterRow> before = table.rows();
    // One plain command and one inside a submenu, so that both forms of key go through the write
    // and the backup.
    table.setValue(rowOf(QStringLiteral("CSDelay")), QStringLiteral("17"));
    table.setValue(rowOf(QStringLiteral("PACket MYcall")), QStringLiteral("DL1ABC"));
    ASSERT_TRUE(write());
    EXPECT_EQ(sim.simulated().value("CSDelay"), QByteArray("17"));

    ASSERT_EQ(backups().size(), 1);
    const QString file = actions.backup().lastFile();
    EXPECT_EQ(QFileInfo(file).fileName(), backups().first());
    // A backup holds the pass key: settings/, settings/backup/ and the file are the owner's only.
    EXPECT_EQ(test::fileMode(appDir.filePath(QStringLiteral("settings"))), 0700U);
    EXPECT_EQ(test::fileMode(files.backupFolder()), 0700U);
    EXPECT_EQ(test::fileMode(file), 0600U);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KR-330_KR33012345_2\\.16_\\d{8}-\\d{6}\\.setk330$"))
                    .match(backups().first())
                    .hasMatch())
        << backups().first().toStdString();
    // The table already held 17 and DL1ABC when the write began, yet the file must hold the values
    // read before those edits.
    EXPECT_EQ(loadSetFile(file, defaultSetFileSeed).rows, before);
    EXPECT_TRUE(sim.messages().contains(QStringLiteral("0BACKUP: 99 settings of the KR-330 saved to ")
                                        + QDir::toNativeSeparators(file)));
    // The table as read in this link session served: the modem was read once.
    EXPECT_EQ(readsOf("CSDelay"), 1);

    // Once written, the next backup reads the modem again and holds what the write left.
    table.setValue(rowOf(QStringLiteral("CSDelay")), QStringLiteral("9"));
    // The first write changed the modem, so the rows from the first read no longer describe it and
    // the second backup needs a read of its own.
    ASSERT_TRUE(write());
    EXPECT_EQ(readsOf("CSDelay"), 2);
    ASSERT_EQ(backups().size(), 2);
    const QList<ParameterRow> second = loadSetFile(actions.backup().lastFile(), defaultSetFileSeed).rows;
    const auto csDelay = std::find_if(second.begin(), second.end(),
                                      [](const ParameterRow &r) { return r.command == QStringLiteral("CSDelay"); });
    ASSERT_NE(csDelay, second.end());
    // The first write left 17 in the modem and 9 is the value now being written, so a backup
    // holding 9 would have been taken from the table.
    EXPECT_EQ(csDelay->value, QStringLiteral("17"));
    // The backup's read went into the backup only, not into the table.
    EXPECT_EQ(table.row(rowOf(QStringLiteral("CSDelay"))).value, QStringLiteral("9"));
}

TEST_F(BackupOnClockTest, TheFiftyFirstBackupRemovesTheOldestOfThatModem)
{
    QDir().mkpath(files.backupFolder());
    // Fills the modem's allowance exactly. i = 0 gives firmware 2.10 and day 01, i = 1 gives 2.11
    // and day 02. The firmware changes from file to file, so the limit is reached only if files of
    // one modem count together across firmware versions.
    for (int i = 0; i < ModemBackup::keptPerModem; ++i)
        test::writeFile(files.backupFolder() + QStringLiteral("KR-330_KR33012345_2.1%1_202401%2-120000.setk330")
                                                   .arg(i % 3)
                                                   .arg(i + 1, 2, 10, QLatin1Char('0')),
                        "old");
    // Another serial number and another model, both dated before all the files above. If they were
    // counted with this modem, they would be the first to go.
    test::writeFile(files.backupFolder() + QStringLiteral("KR-330_OTHER_2.16_20230101-120000.setk330"), "other");
    test::writeFile(files.backupFolder() + QStringLiteral("KR-320_KR33012345_2.16_20230101-120000.setk320"), "other");
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(read());
    // Empty until the callback runs, which keeps "not finished yet" apart from "finished and
    // failed".
    std::optional<bool> went;
    actions.backup().backUp(QStringLiteral("the test"), nullptr, [&went](const JobResult &backup) { went = backup.isDone(); });
    ASSERT_TRUE(sim.runUntil([&went] { return went.has_value(); }, test::ClockMs{5000}));
    EXPECT_TRUE(*went);
    const QStringList left = backups();
    // The limit already includes the new backup, since the oldest one made room for it; the two
    // files of other modems come on top.
    EXPECT_EQ(left.size(), ModemBackup::keptPerModem + 2);
    EXPECT_FALSE(left.contains(QStringLiteral("KR-330_KR33012345_2.10_20240101-120000.setk330")));
    EXPECT_TRUE(left.contains(QStringLiteral("KR-330_KR33012345_2.11_20240102-120000.setk330")));
    EXPECT_TRUE(left.contains(QStringLiteral("KR-330_OTHER_2.16_20230101-120000.setk330")));
    EXPECT_TRUE(left.contains(QStringLiteral("KR-320_KR33012345_2.16_20230101-120000.setk320")));
    EXPECT_TRUE(left.contains(QFileInfo(actions.backup().lastFile()).fileName()));
}

TEST_F(BackupOnClockTest, SwitchedOffTheWriteGoesWithoutOne)
{
    actions.backup().setEnabled(false);
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(read());
    table.setValue(rowOf(QStringLiteral("CSDelay")), QStringLiteral("17"));
    ASSERT_TRUE(write());
    EXPECT_EQ(sim.simulated().value("CSDelay"), QByteArray("17"));
    EXPECT_TRUE(backups().isEmpty());
}

TEST_F(BackupOnClockTest, ABackupThatCannotBeSavedStopsTheWriteBeforeItsFirstSetting)
{
    // A plain file where the folder belongs makes creating the folder fail whatever rights the
    // test runs with, which removing write permission would not do for root.
    QDir().mkpath(appDir.filePath(QStringLiteral("settings")));
    test::writeFile(appDir.filePath(QStringLiteral("settings/backup")), "a file where the folder should be");
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(read());
    table.setValue(rowOf(QStringLiteral("CSDelay")), QStringLiteral("17"));
    ASSERT_TRUE(write());
    // 5 is the value from before the write. Together with the next check it shows that the setting
    // was never sent, rather than sent and undone.
    EXPECT_EQ(sim.simulated().value("CSDelay"), QByteArray("5"));
    EXPECT_FALSE(sim.side.received.contains("CSDelay 17"));
    ASSERT_EQ(sim.dialogs.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("error")).first().startsWith(
        QStringLiteral("No backup could be saved, so the write does not go ahead:")));
    // The edit stays marked as changed, so the user can try the write again.
    EXPECT_EQ(table.changedCount(), 1);
}

// Underscores separate the parts of the name, so one inside a part is replaced like a slash, space
// or asterisk: "v1_2*" becomes "v1-2-" and "12/34 x" becomes "12-34-x".
TEST(BackupName, NamesTheModelSerialNumberFirmwareAndTimeInPartsAFileNameCanHold)
{
    TModemData modem;
    modem.bytKvtTyp = kr330Model().type;
    modem.astrKvtTyp = "KR-330";
    modem.astrKvtSerNr = "12/34 x";
    modem.astrKvtFirmVer = "v1_2*";
    EXPECT_EQ(ModemBackup::fileName(modem, QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9))),
              QStringLiteral("KR-330_12-34-x_v1-2-_20250301-140209.setk330"));
    // An empty serial number becomes "unknown", so the part is never blank, and 100 characters of
    // firmware are cut to 32.
    modem.astrKvtSerNr.clear();
    modem.astrKvtFirmVer = QByteArray(100, '9');
    EXPECT_EQ(ModemBackup::fileName(modem, QDateTime(QDate(2025, 3, 1), QTime(14, 2, 9))),
              QStringLiteral("KR-330_unknown_") + QString(32, u'9') + QStringLiteral("_20250301-140209.setk330"));
}

} // namespace
} // namespace z7
