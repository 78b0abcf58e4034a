/*
 * Checks what protects the operator's parameters: a backup before a firmware update, a trace of
 * each link session, and a question before unwritten changes are left behind. start() writes
 * settings.ini, brings up core and window and joins them to a simulated modem; the tests then act
 * through the window or core and look at the files, the dialogs and the bytes sent. One fixture
 * template serves both kinds of modem, over a real socket or on the hand-driven clock, so runUntil
 * takes its time unit from the modem type.
 */
#include "simulatedmodem.h"

#include "app/appcore.h"
#include "app/frmmain.h"
#include "controls/mybutton.h"
#include "core/settingsfile.h"
#include "firmware/firmwarepage.h"
#include "params/setfile.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using Page = TfrmMain::PageButton;

// The program on a simulated KR-330 over the network, with settings.ini
// lines of the test's own.
template <class Modem>
class ParameterSafety : public ::testing::Test
{
protected:
    // Must be called first in a test, as core and window are null until then. The extra lines land
    // at the end of the [MDM] section, so each has to be a complete line with its own line end.
    void start(const QByteArray &extraSettings = {})
    {
        // The modem starts before the settings are written because they need its port number.
        ASSERT_TRUE(simulated.start(test::LinkKind::Lan));
        test::writeFile(dir.filePath(QStringLiteral("settings.ini")),
                        "[MDM]\r\nComLan=1\r\nLanHost=127.0.0.1\r\nLanPort=" + QByteArray::number(simulated.lanPort())
                            + "\r\n" + extraSettings);
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>());
        // Attached before the window is made, so no window code can use the link without the modem
        // behind it.
        simulated.attach(core->modem().link());
        window = std::make_unique<TfrmMain>(*core);
        window->show();
    }

    using Ms = typename Modem::Ms;
    bool runUntil(const std::function<bool()> &condition, Ms limit) { return simulated.runUntil(condition, limit); }
    bool connectModem()
    {
        core->modem().link().conModemClick();
        // The record shows the type the modem reported, but the lock may still be held then.
        // Waiting for both lets the next action start on a free link.
        return runUntil([this] { return core->modem().record().bytKvtTyp == 8 && !core->busyLock().isLocked(); }, Ms{10000});
    }

    QStringList backups() const
    {
        // Sorted by name; the list is empty when the folder does not exist, so no backup and no
        // folder look the same.
        return QDir(dir.filePath(QStringLiteral("settings/backup"))).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir dir;
    Modem simulated;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
};

// Over TCP on 127.0.0.1; on the hand-driven clock with the modem straight
// behind the link.
using ParameterSafetyTest = ParameterSafety<test::AppModemOnSocket>;
using ParameterSafetyOnClockTest = ParameterSafety<test::AppModemOnClock>;

// Builds a firmware file of 1024 bytes in a pattern that shows misplaced data: byte i holds the
// low eight bits of i * 7, so byte 40 is 280 - 256 = 24. Bytes 14 and 15 are then overwritten with
// the date.
QByteArray image(const QDate &date)
{
    QByteArray bytes(4 * 256, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    // Day in bits 0 to 4, month from bit 5, years since 1980 from bit 9. For 1 June 2025 that is 1
    // + 192 + 23040 = 23233, or 0x5AC1, stored low byte first as C1 5A.
    const auto word = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    bytes[14] = static_cast<char>(word & 0xFF);
    bytes[15] = static_cast<char>(word >> 8);
    return bytes;
}

TEST_F(ParameterSafetyOnClockTest, AFirmwareUpdateLeavesABackupOfTheSettingsBeforeIt)
{
    start();
    // Set before the connection, so the backup can only have these values by reading them from the
    // modem.
    simulated.modem().setValue("CSDelay", "23");
    simulated.modem().setValue("PACket MYcall", "DL2XYZ");
    simulated.modem().setValue("ANotch", "1");
    const QString file = dir.filePath(QStringLiteral("KR330_217.kr3"));
    test::writeFile(file, image(QDate(2025, 6, 1)));
    ASSERT_TRUE(connectModem());
    FirmwarePage &page = window->firmwarePage();
    page.findChild<QLineEdit *>(QStringLiteral("edtFirmFile"))->setText(file);
    bool updated = false;
    // The update runs on after the click returns, so its end is caught through the signal.
    QObject::connect(&core->modem().firmware(), &FirmwareUpdate::finished, [&updated] { updated = true; });
    page.mbtnUpdateClick();
    ASSERT_TRUE(runUntil([&] { return updated; }, Ms{30000}));
    // Only the length of the file is compared; what the modem's memory holds beyond it does not
    // matter.
    EXPECT_EQ(simulated.modem().flashedImage().left(1024), image(QDate(2025, 6, 1)));

    ASSERT_EQ(backups().size(), 1);
    const QList<ParameterRow> rows =
        loadSetFile(dir.filePath(QStringLiteral("settings/backup/")) + backups().first(), defaultSetFileSeed).rows;
    ASSERT_EQ(rows.size(), 99);
    // Keyed by submenu and command, so the checks do not depend on the order of the rows in the
    // file.
    QMap<QString, QString> values;
    for (const ParameterRow &row : rows)
        values.insert(rowKey(row.submenu, row.command), row.value);
    EXPECT_EQ(values.value(QStringLiteral("CSDelay")), QStringLiteral("23"));
    EXPECT_EQ(values.value(QStringLiteral("PACket MYcall")), QStringLiteral("DL2XYZ"));
    EXPECT_EQ(values.value(QStringLiteral("ANotch")), QStringLiteral("1"));
    // The backup came first: its read is over before the loader is asked for.
    const QByteArray &sent = simulated.received();
    EXPECT_LT(sent.lastIndexOf("CSDelay\r"), sent.indexOf("UPDATE\r"));
}

TEST_F(ParameterSafetyTest, BackupOffLeavesNone)
{
    start("Backup=0\r\nTrace=0\r\n");
    EXPECT_FALSE(core->modem().parameters().backup().isEnabled());
    // With tracing off no trace object exists, so code that uses trace() has to expect null.
    EXPECT_EQ(core->modem().trace(), nullptr);
    // Closing writes the settings back; both zeros must survive that and not return to their
    // defaults.
    window->close();
    const AppSettings saved = loadSettings(dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(saved.backup, 0);
    EXPECT_EQ(saved.trace, 0);
}

TEST_F(ParameterSafetyOnClockTest, EveryLinkSessionIsTracedInTheLogFolderByDefault)
{
    start();
    ASSERT_NE(core->modem().trace(), nullptr);
    ASSERT_TRUE(connectModem());   // "con modem" identifies the modem
    // The name is taken during the session; the file is read only after the link has been closed.
    const QString file = core->modem().trace()->fileName();
    EXPECT_TRUE(file.startsWith(dir.filePath(QStringLiteral("log/trace-")))) << file.toStdString();
    core->modem().link().closeModem();
    // The trace writes control characters in caret form: ^[ is escape and ^M is carriage return.
    EXPECT_TRUE(test::readFile(file).contains(" TX ^[VER ##^M"));
}

TEST_F(ParameterSafetyTest, ClosingWithUnwrittenChangesAsksWhetherToLeaveThem)
{
    start();
    // The row is put in by hand, so the question can be tested with no modem connected.
    core->modem().table().setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")}});
    // Going from 25 to 26 after the rows were set is what makes the row count as changed.
    core->modem().table().setValue(0, QStringLiteral("26"));
    // The scripted answer is no, so close() must return false and leave the window up.
    dialogs.confirmAnswers = {false};
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 1);
    EXPECT_EQ(dialogs.texts(QStringLiteral("confirm")).first(),
              QStringLiteral("1 changed parameter is not written to the modem.\n\rClose Z7config and leave it unwritten?"));
    dialogs.confirmAnswers = {true};
    EXPECT_TRUE(window->close());
}

TEST_F(ParameterSafetyOnClockTest, ClosingTheLinkWithUnwrittenChangesAsksToo)
{
    start();
    ASSERT_TRUE(connectModem());
    // Replaces the table only after the connection is complete, so identifying the modem cannot
    // disturb the changed row.
    core->modem().table().setRows({{QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")}});
    core->modem().table().setValue(0, QStringLiteral("26"));
    auto *conModem = window->findChild<TMyButton *>(QStringLiteral("mbtnConModem"));
    dialogs.confirmAnswers = {false};
    conModem->click();
    EXPECT_TRUE(core->modem().link().isModemOpen());
    // The click alone would release this toggle button; after a no it has to be down again,
    // matching the link that is still open.
    EXPECT_TRUE(conModem->isDown());
    dialogs.confirmAnswers = {true};
    conModem->click();
    EXPECT_FALSE(core->modem().link().isModemOpen());
    // One question for each click, so the earlier no is not remembered.
    EXPECT_EQ(dialogs.texts(QStringLiteral("confirm")).size(), 2);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("confirm")).last().endsWith(QStringLiteral("Close the link and leave it unwritten?")));
    // The changes stay in the table for the next modem.
    EXPECT_EQ(core->modem().table().changedCount(), 1);
}

TEST_F(ParameterSafetyTest, WithNoModemThePageOpensForSetFiles)
{
    start();
    // Changed after start(), so the link no longer points to the simulated modem's port.
    core->modem().link().setLanPort(1);   // nothing listens there
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(runUntil([this] { return window->currentPageName() == QStringLiteral("tabPara"); }, Ms{15000}));
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).contains(QStringLiteral("Modem not detected!")));
    // The page opens with an empty table, ready for rows from a file.
    EXPECT_EQ(core->modem().table().rowCount(), 0);
    // The failed attempt must give the lock back, or later actions would stay blocked.
    EXPECT_FALSE(core->busyLock().isLocked());
}

} // namespace
} // namespace z7
