// Closing the program while a job talks to the modem: the job ends through
// its own end path first, the settings are saved, then the link closes.
#include "app/appcore.h"
#include "app/closing.h"
#include "app/frmmain.h"
#include "core/settingsfile.h"
#include "modemcmd/identmask.h"
#include "modemsim/modemsimulator.h"
#include "support/eventlines.h"
#include "support/fixedports.h"
#include "support/jobs.h"
#include "support/scripteddialogs.h"
#include "support/simlink.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace z7 {
namespace {

using test::waitFor;

class ClosingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { modemReceived += bytes; });
        AppSettings settings;
        settings.comLan = 1;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = simulator.telnetPort();
        saveSettings(settingsFile(), settings);
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>());
        window = std::make_unique<TfrmMain>(*core);
        window->show();
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QStringList messages() const { return test::eventMessages(core->eventLog()); }
    // The modem still answers after the program let go of it.
    bool modemAnswersAgain()
    {
        test::SimLink other;
        other.link.setLanPort(simulator.telnetPort());
        ModemIdentifier identifier(other.link, other.log, other.dialogs, defaultIdentificationMask);
        return test::detectModem(identifier) == true;
    }

    QTemporaryDir dir;
    sim::ModemSimulator simulator;
    QByteArray modemReceived;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(ClosingTest, IdleTheSettingsAreSavedAndTheWindowCloses)
{
    QFile::remove(settingsFile());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulator.telnetPort());
}

struct RunningJob
{
    const char *name;
    std::function<void(AppCore &, const QString &folder)> start;
    std::function<bool(AppCore &)> running;   // far enough in to be stopped mid-way
    QByteArray lastBytes;                     // what the job's end path sends the modem
    const char *stopLine;                     // the job's own line about the stop
};

void PrintTo(const RunningJob &job, std::ostream *out)
{
    *out << job.name;
}

class ClosingDuringAJobTest : public ClosingTest, public ::testing::WithParamInterface<RunningJob>
{
};

TEST_P(ClosingDuringAJobTest, TheJobEndsThroughItsEndPathBeforeTheWindowCloses)
{
    const RunningJob &job = GetParam();
    simulator.modem().log = QByteArray(200 * 256, 'L');
    simulator.setTelnetBaud(115200);
    job.start(*core, dir.path());
    ASSERT_TRUE(waitFor([&] { return job.running(*core); }, 20000));
    QFile::remove(settingsFile());

    EXPECT_FALSE(window->close());   // the job ends first
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulator.telnetPort());   // saved at once
    ASSERT_TRUE(waitFor([&] { return !window->isVisible(); }, ClosingSequence::jobEndLimitMs + 2000));
    EXPECT_FALSE(core->link().conversation().isBusy());
    EXPECT_FALSE(core->link().isModemOpen());
    ASSERT_TRUE(waitFor([&] { return modemReceived.endsWith(job.lastBytes); }, 3000)) << modemReceived.right(16).toHex().toStdString() << messages().join(u'|').toStdString();
    EXPECT_TRUE(messages().contains(QStringLiteral("0CLOSING: %1 ends first").arg(QLatin1String(job.name))))
        << messages().join(u'|').toStdString();
    EXPECT_FALSE(messages().filter(QLatin1String(job.stopLine)).isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_TRUE(modemAnswersAgain());
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, ClosingDuringAJobTest,
    ::testing::Values(
        RunningJob{"READ PARAMETERS", [](AppCore &c, const QString &) { c.parameterExchange().readParameters(); },
                   [](AppCore &c) { return c.parameterTable().rowCount() >= 5; }, "\r\r", "READ PARAMETERS: stopped after"},
        RunningJob{"LOG DOWNLOAD", [](AppCore &c, const QString &) { c.logDownload().start(); },
                   [](AppCore &c) { return c.logDownload().blocksPos() >= 5; }, QByteArray(1, 0x1B),
                   "LOG DOWNLOAD: the program closes"},
        RunningJob{"FIRMWARE UPDATE",
                   [](AppCore &c, const QString &folder) {
                       QByteArray image(200 * 256, 'F');
                       image[14] = static_cast<char>(0xC1);   // 1 June 2025
                       image[15] = static_cast<char>(0x5A);
                       test::writeFile(folder + QStringLiteral("/fw.kr3"), image);
                       c.firmwareUpdate().startUpdate(folder + QStringLiteral("/fw.kr3"));
                   },
                   [](AppCore &c) { return c.firmwareUpdate().sectorsDone() >= 5; }, QByteArray(1, 0x15),
                   "FIRMWARE UPDATE: stopped"}),
    [](const ::testing::TestParamInfo<RunningJob> &p) {
        QString name = QString::fromLatin1(p.param.name).toLower();
        name.replace(u' ', u'_');
        return name.toStdString();
    });

TEST_F(ClosingTest, ASecondSignalEndsAtOnceWithTheSettingsSaved)
{
    ClosingSequence &closing = window->closing();
    std::optional<int> exitCode;
    QObject::connect(&closing, &ClosingSequence::endNow, [&exitCode](int code) { exitCode = code; });
    simulator.modem().log = QByteArray(200 * 256, 'L');
    simulator.setTelnetBaud(115200);
    core->logDownload().start();
    ASSERT_TRUE(waitFor([&] { return core->logDownload().blocksPos() >= 2; }, 20000));
    QFile::remove(settingsFile());
    closing.signalReceived(SIGTERM);
    closing.signalReceived(SIGTERM);
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulator.telnetPort());
}

TEST_F(ClosingTest, ALogoutDuringAFirmwareUpdateAsksTheSessionToWaitWhenItMay)
{
    QByteArray image(200 * 256, 'F');
    image[14] = static_cast<char>(0xC1);
    image[15] = static_cast<char>(0x5A);
    test::writeFile(dir.filePath(QStringLiteral("fw.kr3")), image);
    EXPECT_FALSE(window->closing().commitSessionData(true));   // nothing runs: the logout goes on
    core->firmwareUpdate().startUpdate(dir.filePath(QStringLiteral("fw.kr3")));
    ASSERT_TRUE(waitFor([&] { return core->firmwareUpdate().sectorsDone() >= 2; }, 20000));
    QFile::remove(settingsFile());
    EXPECT_TRUE(window->closing().commitSessionData(true));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(core->firmwareUpdate().isRunning());
    // A session that cannot wait: the update ends through its end path.
    EXPECT_FALSE(window->closing().commitSessionData(false));
    ASSERT_TRUE(waitFor([&] { return !core->firmwareUpdate().isRunning(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return modemReceived.endsWith(QByteArray(1, 0x15)); }, 3000));
}

} // namespace
} // namespace z7
