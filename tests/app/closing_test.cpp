// Closing the program while a job talks to the modem: the job ends through
// its own end path first, the settings are saved, then the link closes.
#include "simulatedmodem.h"

#include "app/appcore.h"
#include "app/closing.h"
#include "app/frmmain.h"
#include "core/settingsfile.h"
#include "modemcmd/identmask.h"
#include "support/eventlines.h"
#include "support/fixedports.h"
#include "support/jobs.h"
#include "support/scripteddialogs.h"
#include "support/testmodem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

namespace z7 {
namespace {

using test::LinkKind;

// One job to be interrupted by the closing. The name serves twice: it must match the job's name in
// the "ends first" log line, and in lower case it becomes the test's suffix.
struct RunningJob
{
    const char *name;
    std::function<void(AppCore &, const QString &folder)> start;
    std::function<bool(AppCore &)> running;   // far enough in to be stopped mid-way
    QByteArray lastBytes;                     // what the job's end path sends the modem
    const char *stopLine;                     // the job's own line about the stop
};

// GoogleTest finds this overload by argument lookup and prints the job's name instead of the raw
// bytes of the struct.
void PrintTo(const RunningJob &job, std::ostream *out)
{
    *out << job.name;
}

QByteArray firmwareImage()
{
    QByteArray image(200 * 256, 'F');
    // Taken low byte first, the two bytes make 0x5AC1: day 1 in the low 5 bits, month 6 in the
    // next 4, and 45 years after 1980 in the upper 7.
    image[14] = static_cast<char>(0xC1);   // 1 June 2025
    image[15] = static_cast<char>(0x5A);
    return image;
}

// The program on a simulated modem over the network link.
template <class Modem>
class Closing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order matters: the port is known only once the simulated modem has started, and the
        // settings holding it must be on disk before AppCore is built on the same folder.
        ASSERT_TRUE(simulated.start(LinkKind::Lan));
        AppSettings settings;
        settings.comLan = 1;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = simulated.lanPort();
        saveSettings(settingsFile(), settings);
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>());
        simulated.attach(core->modem().link());
        window = std::make_unique<TfrmMain>(*core);
        window->show();
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    QStringList messages() const { return test::eventMessages(core->eventLog()); }
public:
    using Ms = typename Modem::Ms;
    // Public, like Ms, because test::detectModem() is given the fixture itself to wait with.
    bool runUntil(const std::function<bool()> &condition, Ms limit) { return simulated.runUntil(condition, limit); }

protected:

    // The modem still answers after the program let go of it.
    bool modemAnswersAgain()
    {
        EventLog log;
        test::ScriptedDialogs otherDialogs;
        // A second, independent modem object with its own log and dialogs connects to the same
        // port. Detection can succeed only if the closed program left the simulated modem ready
        // for a new conversation.
        z7::Modem other(test::testModemSetup(), test::testDescriptions(), log, otherDialogs);
        ModemLink &link = other.link();
        link.setLanHost(QStringLiteral("127.0.0.1"));
        link.setLanPort(simulated.lanPort());
        link.setComLan(clLan);
        simulated.attach(link);
        return test::detectModem(other, *this) == true;
    }

    // The test bodies are members of the template so that the socket and the clock fixtures run
    // the same steps; the tests further down only call them.
    void theJobEndsThroughItsEndPathBeforeTheWindowCloses(const RunningJob &job);
    void aSecondSignalEndsAtOnceWithTheSettingsSaved();
    void aLogoutDuringAFirmwareUpdateAsksTheSessionToWaitWhenItMay();

    // Members are destroyed from the last one up, so the window goes before the core it refers to,
    // and the core before the dialogs, the simulated modem and the folder. modemReceived refers
    // into simulated and therefore has to follow it.
    QTemporaryDir dir;
    Modem simulated;
    QByteArray &modemReceived = simulated.received();
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
};

template <class Modem>
void Closing<Modem>::theJobEndsThroughItsEndPathBeforeTheWindowCloses(const RunningJob &job)
{
    // These 51200 bytes keep a log download busy well beyond the 5 blocks after which it is
    // interrupted.
    simulated.modem().log = QByteArray(200 * 256, 'L');
    simulated.setNetworkBaud(115200);
    job.start(*core, dir.path());
    ASSERT_TRUE(runUntil([&] { return job.running(*core); }, Ms{20000}));
    // SetUp() saved the same port, so without this removal the check below would pass even if
    // closing wrote nothing.
    QFile::remove(settingsFile());

    const qint64 closedAt = core->modem().link().clock().nowMs();
    EXPECT_FALSE(window->close());   // the job ends first
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulated.lanPort());   // saved at once
    // The wait lasts 2 seconds longer than the time a job is given, so a window that closes only
    // at that limit is still seen here and then fails the stricter time check.
    ASSERT_TRUE(runUntil([&] { return !window->isVisible(); }, Ms{ClosingSequence::jobEndLimitMs + 2000}));
    // On its own, well within the time the closing gives it.
    EXPECT_LT(core->modem().link().clock().nowMs() - closedAt, ClosingSequence::jobEndLimitMs);
    EXPECT_TRUE(messages().filter(QStringLiteral("did not end within")).isEmpty()) << messages().join(u'|').toStdString();
    EXPECT_FALSE(core->modem().link().conversation().isBusy());
    EXPECT_FALSE(core->modem().link().isModemOpen());
    // The last bytes can still be on their way when the window has gone, hence another wait.
    ASSERT_TRUE(runUntil([&] { return modemReceived.endsWith(job.lastBytes); }, Ms{3000}))
        << modemReceived.right(16).toHex().toStdString() << messages().join(u'|').toStdString();
    // The leading 0 is the kind digit of an information line; eventMessages() leaves out the time
    // but keeps that digit.
    EXPECT_TRUE(messages().contains(QStringLiteral("0CLOSING: %1 ends first").arg(QLatin1String(job.name))))
        << messages().join(u'|').toStdString();
    EXPECT_FALSE(messages().filter(QLatin1String(job.stopLine)).isEmpty()) << messages().join(u'|').toStdString();
    // This comes last because the new detection sends bytes of its own, after which modemReceived
    // would no longer end with the job's bytes.
    EXPECT_TRUE(modemAnswersAgain());
}

template <class Modem>
void Closing<Modem>::aSecondSignalEndsAtOnceWithTheSettingsSaved()
{
    ClosingSequence &closing = window->closing();
    std::optional<int> exitCode;
    // The lambda only records the code, so the test process survives the request to end.
    QObject::connect(&closing, &ClosingSequence::endNow, [&exitCode](int code) { exitCode = code; });
    simulated.modem().log = QByteArray(200 * 256, 'L');
    simulated.setNetworkBaud(115200);
    core->modem().logDownload().start();
    ASSERT_TRUE(runUntil([&] { return core->modem().logDownload().blocksPos() >= 2; }, Ms{20000}));
    QFile::remove(settingsFile());
    closing.signalReceived(SIGTERM);
    // No event loop runs between the two calls, so the download has no chance to finish. The
    // second call must emit endNow before it returns, as exitCode is read straight afterwards.
    closing.signalReceived(SIGTERM);
    // This follows the shell convention for a program ended by a signal: 128 + 15 = 143. An
    // exitCode that is still empty compares unequal and fails too.
    EXPECT_EQ(exitCode, 128 + SIGTERM);
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulated.lanPort());
}

template <class Modem>
void Closing<Modem>::aLogoutDuringAFirmwareUpdateAsksTheSessionToWaitWhenItMay()
{
    test::writeFile(dir.filePath(QStringLiteral("fw.kr3")), firmwareImage());
    EXPECT_FALSE(window->closing().commitSessionData(true));   // nothing runs: the logout goes on
    core->modem().firmware().startUpdate(dir.filePath(QStringLiteral("fw.kr3")));
    ASSERT_TRUE(runUntil([&] { return core->modem().firmware().sectorsDone() >= 2; }, Ms{20000}));
    QFile::remove(settingsFile());
    // The argument says whether the session can wait. With true the answer is a request to wait:
    // the settings are saved at once and the update goes on undisturbed.
    EXPECT_TRUE(window->closing().commitSessionData(true));
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(core->modem().firmware().isRunning());
    // A session that cannot wait: the update ends through its end path.
    EXPECT_FALSE(window->closing().commitSessionData(false));
    // The call above has returned before the update is over, so its end and its last byte are each
    // waited for.
    ASSERT_TRUE(runUntil([&] { return !core->modem().firmware().isRunning(); }, Ms{5000}));
    EXPECT_TRUE(runUntil([&] { return modemReceived.endsWith(QByteArray(1, 0x15)); }, Ms{3000}));
}

using ClosingTest = Closing<test::AppModemOnSocket>;
using ClosingOnClockTest = Closing<test::AppModemOnClock>;

TEST_F(ClosingTest, IdleTheSettingsAreSavedAndTheWindowCloses)
{
    QFile::remove(settingsFile());
    // With no job running the first close() is accepted, where the job tests get false and see the
    // window close later.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulated.lanPort());
}

// The parameter interface is added on its own because Closing already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
template <class Modem>
class ClosingDuringAJob : public Closing<Modem>, public ::testing::WithParamInterface<RunningJob>
{
};

using ClosingDuringAJobTest = ClosingDuringAJob<test::AppModemOnSocket>;
using ClosingDuringAJobOnClockTest = ClosingDuringAJob<test::AppModemOnClock>;

TEST_P(ClosingDuringAJobTest, TheJobEndsThroughItsEndPathBeforeTheWindowCloses)
{
    theJobEndsThroughItsEndPathBeforeTheWindowCloses(GetParam());
}

TEST_P(ClosingDuringAJobOnClockTest, TheJobEndsThroughItsEndPathBeforeTheWindowCloses)
{
    theJobEndsThroughItsEndPathBeforeTheWindowCloses(GetParam());
}

// stopLine need only be part of a message, since it is looked up with filter(); whatever follows
// "stopped after" is left open.
const RunningJob readParameters{"READ PARAMETERS", [](AppCore &c, const QString &) { c.modem().exchange().readParameters(); },
                                [](AppCore &c) { return c.modem().table().rowCount() >= 5; }, "\r\r",
                                "READ PARAMETERS: stopped after"};
const RunningJob logDownload{"LOG DOWNLOAD", [](AppCore &c, const QString &) { c.modem().logDownload().start(); },
                             [](AppCore &c) { return c.modem().logDownload().blocksPos() >= 5; }, QByteArray(1, 0x1B),
                             "LOG DOWNLOAD: the program closes"};
const RunningJob firmwareUpdate{"FIRMWARE UPDATE",
                                [](AppCore &c, const QString &folder) {
                                    // The image must exist before startUpdate() is given its path;
                                    // this is the one job that uses the folder.
                                    test::writeFile(folder + QStringLiteral("/fw.kr3"), firmwareImage());
                                    c.modem().firmware().startUpdate(folder + QStringLiteral("/fw.kr3"));
                                },
                                [](AppCore &c) { return c.modem().firmware().sectorsDone() >= 5; }, QByteArray(1, 0x15),
                                "FIRMWARE UPDATE: stopped"};

std::string runningJobName(const ::testing::TestParamInfo<RunningJob> &p)
{
    QString name = QString::fromLatin1(p.param.name).toLower();
    // GoogleTest takes only letters, digits and underscores in a test name, so "FIRMWARE UPDATE"
    // becomes firmware_update.
    name.replace(u' ', u'_');
    return name.toStdString();
}

// Every job on the clock; the read in real time over TCP besides (the
// signal tests close the real program during a log download and an update).
INSTANTIATE_TEST_SUITE_P(Jobs, ClosingDuringAJobOnClockTest, ::testing::Values(readParameters, logDownload, firmwareUpdate),
                         runningJobName);
INSTANTIATE_TEST_SUITE_P(Jobs, ClosingDuringAJobTest, ::testing::Values(readParameters), runningJobName);

TEST_F(ClosingOnClockTest, ASecondSignalEndsAtOnceWithTheSettingsSaved)
{
    aSecondSignalEndsAtOnceWithTheSettingsSaved();
}

TEST_F(ClosingOnClockTest, ALogoutDuringAFirmwareUpdateAsksTheSessionToWaitWhenItMay)
{
    aLogoutDuringAFirmwareUpdateAsksTheSessionToWaitWhenItMay();
}

} // namespace
} // namespace z7
