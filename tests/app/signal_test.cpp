// The program started as a process and ended by a signal (what a desktop
// session, kill or Ctrl-C send): it saves its settings, ends a running job
// through the job's end path and exits; the modem answers again afterwards.
#include "core/settingsfile.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemsim/modemsimulator.h"
#include "support/jobs.h"
#include "support/simmodemonsocket.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace z7 {
namespace {

using test::waitFor;

// A row pairs a signal with what the program is doing when it arrives, and with the traces
// expected afterwards on the line and on standard error.
struct SignalCase
{
    const char *name;
    int signalNumber;
    const char *job;            // "" idle, "log", "update"
    // Empty for the idle rows, which skips the checks on the modem after the exit.
    QByteArray lastBytes;       // what the modem got last before the link closed
    const char *notice;         // what the program says on standard error
};

// GoogleTest finds this by argument lookup and prints the name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const SignalCase &c, std::ostream *out)
{
    *out << c.name;
}

class SignalTest : public ::testing::TestWithParam<SignalCase>
{
protected:
    // The simulator starts first because its port goes into the settings file, which has to exist
    // before the program is launched.
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        simulator.setTelnetBaud(115200);
        // 300 * 256 is 76800 bytes, more than five seconds at 115200 baud, so the download is
        // still running when the signal comes.
        simulator.modem().log = QByteArray(300 * 256, 'L');
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { modemReceived += bytes; });
        AppSettings settings;
        settings.comLan = 1;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = simulator.telnetPort();
        saveSettings(settingsFile(), settings);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, with the program possibly still running.
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(3000);
        }
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    void start(const QByteArray &job)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QByteArray startValue = job;
        if (job == "update") {
            QByteArray image(300 * 256, 'F');
            // Low byte first this is 0x5AC1: day 1 in the low five bits, month 6 in the next four,
            // 45 years after 1980 in the top seven.
            image[14] = static_cast<char>(0xC1);   // 1 June 2025
            image[15] = static_cast<char>(0x5A);
            test::writeFile(dir.filePath(QStringLiteral("fw.kr3")), image);
            startValue = "update:" + dir.filePath(QStringLiteral("fw.kr3")).toLocal8Bit();
        }
        env.insert(QStringLiteral("Z7_TEST_START"), QString::fromLocal8Bit(startValue));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(Z7_TEST_PROGRAM), {QStringLiteral("--app-dir"), dir.path()});
        ASSERT_TRUE(program.waitForStarted(10000));
        // The wait also ends when the process is gone, so a failed start does not use up the 20
        // seconds.
        ASSERT_TRUE(waitFor([this] { return program.readAllStandardOutput().contains("started") || program.state() != QProcess::Running; }, 20000));
    }

    QTemporaryDir dir;
    sim::ModemSimulator simulator;
    QByteArray modemReceived;
    QProcess program;
};

TEST_P(SignalTest, SavesTheSettingsEndsTheJobThroughItsEndPathAndExits)
{
    const SignalCase &c = GetParam();
    start(c.job);
    if (std::string(c.job) == "log") {
        ASSERT_TRUE(waitFor([this] { return modemReceived.count('\x06') >= 5; }, 20000));   // a few blocks asked for
    } else if (std::string(c.job) == "update") {
        // The image's first 256 bytes hold the two date bytes and do not match, so data from
        // further on must have arrived.
        ASSERT_TRUE(waitFor([this] { return modemReceived.count(QByteArray(256, 'F')) >= 5; }, 20000));
    }
    QFile::remove(settingsFile());   // the program has read it: what comes now it wrote on its way out

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signalNumber), 0);
    ASSERT_TRUE(waitFor([this] { return program.state() == QProcess::NotRunning; }, 10000));
    // A process killed by the signal's default action would report CrashExit, so this shows the
    // program handled the signal itself.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(loadSettings(settingsFile()).lanPort, simulator.telnetPort());
    const QString said = QString::fromLocal8Bit(program.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String(c.notice))) << said.toStdString();
    if (!c.lastBytes.isEmpty()) {
        // The last byte may still be on its way through the slowed line after the process has
        // ended. This check precedes the second link, whose bytes are appended to modemReceived
        // too.
        EXPECT_TRUE(waitFor([&] { return modemReceived.endsWith(c.lastBytes); }, 3000)) << modemReceived.right(8).toHex().toStdString();
        // A fresh link from the test to the same simulator gets its identification only if the
        // modem has left the job.
        test::SimModemOnSocket other;
        other.link.setLanPort(simulator.telnetPort());
        EXPECT_EQ(test::detectModem(other.modem), true);
    }
}

// Both signals run against each of the three states. The row's name becomes part of the test name,
// so it must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Signals, SignalTest,
    ::testing::Values(SignalCase{"IdleSigterm", SIGTERM, "", {}, "SIGTERM received; closing"},
                      SignalCase{"IdleSigint", SIGINT, "", {}, "SIGINT received; closing"},
                      SignalCase{"SigtermDuringAnUpdate", SIGTERM, "update", QByteArray(1, 0x15), "FIRMWARE UPDATE ends first"},
                      SignalCase{"SigintDuringAnUpdate", SIGINT, "update", QByteArray(1, 0x15), "FIRMWARE UPDATE ends first"},
                      SignalCase{"SigtermDuringALogDownload", SIGTERM, "log", QByteArray(1, 0x1B), "LOG DOWNLOAD ends first"},
                      SignalCase{"SigintDuringALogDownload", SIGINT, "log", QByteArray(1, 0x1B), "LOG DOWNLOAD ends first"}),
    [](const ::testing::TestParamInfo<SignalCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace z7
