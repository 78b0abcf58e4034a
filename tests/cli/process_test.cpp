// The z7cli program itself: its exit codes, Ctrl-C (SIGINT) during a flash
// and a read, and the terminal on a real terminal (a pseudo-terminal as its
// standard input), against a simulated modem in this process.
#include "clifixture.h"

#include <QProcess>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace z7 {
namespace {

using test::LinkKind;
using test::CliModemOnSocket;
using test::text;
using test::waitFor;

// z7cli as a process with its own program folder; the test serves events
// while it runs, so the simulated modem answers.
class Z7cli
{
public:
    // Taken by value because the folder option is appended to it. The folder is new for each
    // object, so two runs in one test share no logs or settings.
    explicit Z7cli(QStringList arguments)
    {
        arguments << QStringLiteral("--app-dir") << appDir.path();
        process.setProgram(QStringLiteral(Z7CLI_PATH));
        process.setArguments(arguments);
    }

    // Returns void because ASSERT_TRUE needs it. A failed start leaves only this function; the
    // caller goes on to its next line.
    void start(const QString &stdinFile = QString())
    {
        if (!stdinFile.isEmpty())
            process.setStandardInputFile(stdinFile);
        process.start();
        ASSERT_TRUE(process.waitForStarted());
    }
    // The exit code, -1 when it did not end in time.
    int finish(int timeoutMs = 90000)
    {
        // Waits by serving events: blocking in waitForFinished() here would stop the simulated
        // modem, which lives in this process, and z7cli would get no answers.
        if (!waitFor([this] { return process.state() == QProcess::NotRunning; }, timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        // Appends, because waitForError() may already have drained the earlier part of the stream.
        errText += QString::fromUtf8(process.readAllStandardError());
        outText += QString::fromUtf8(process.readAllStandardOutput());
        // A process killed by a signal gives -1, so dying of SIGINT cannot pass for the exit code
        // 6 of an orderly interruption.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    int run(const QString &stdinFile = QString())
    {
        start(stdinFile);
        return finish();
    }
    // Serves events until standard error holds `text`.
    bool waitForError(const QString &part, int timeoutMs = 60000)
    {
        return waitFor(
            [&] {
                // Kept across calls, so a part split between two reads is still found, and one
                // that arrived earlier matches at once.
                errText += QString::fromUtf8(process.readAllStandardError());
                return errText.contains(part);
            },
            timeoutMs);
    }
    // Call it only between start and finish: processId() is 0 for a process that is not running,
    // and kill() with 0 signals the test's own process group.
    void signal(int number) { ::kill(static_cast<pid_t>(process.processId()), number); }

    // Declared before the process so that it is destroyed after it: the folder outlives the
    // program that writes there.
    QTemporaryDir appDir;
    QProcess process;
    QString errText;
    QString outText;
};

TEST(Z7cliProgram, HelpAndUsage)
{
    Z7cli help({QStringLiteral("--help")});
    ASSERT_EQ(help.run(), 0);
    EXPECT_TRUE(help.outText.contains(QStringLiteral("Exit codes:"))) << text(help.outText);
    // A valid option with the wrong command is a usage error, exit code 2, found before a link is
    // needed.
    Z7cli wrong({QStringLiteral("identify"), QStringLiteral("--yes-older")});
    EXPECT_EQ(wrong.run(), 2);
    EXPECT_TRUE(wrong.errText.contains(QStringLiteral("--yes-older does not go with identify"))) << text(wrong.errText);
}

TEST(Z7cliProgram, IdentifiesTheModemAndSaysWhenTheLinkFails)
{
    CliModemOnSocket side;
    Z7cli identify(side.link(LinkKind::Lan) + QStringList{QStringLiteral("identify")});
    ASSERT_EQ(identify.run(), 0) << text(identify.errText);
    EXPECT_TRUE(identify.outText.contains(QStringLiteral("KR33012345"))) << text(identify.outText);
    const QStringList logs = QDir(identify.appDir.filePath(QStringLiteral("log"))).entryList({QStringLiteral("z7cli-*.txt")});
    ASSERT_EQ(logs.size(), 1);

    // Nothing is expected to listen on port 1 of this machine, so the connection fails and the
    // exit code is that of a link error, 3.
    Z7cli refused({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("1"),
                   QStringLiteral("identify")});
    EXPECT_EQ(refused.run(), 3) << text(refused.errText);
}

class Z7cliInterrupted : public ::testing::TestWithParam<LinkKind>
{
protected:
    // The delay on each answer stretches the jobs, so that they are still running when the signal
    // arrives.
    Z7cliInterrupted() { test::putOnSimulatedLine(side.simulator, {.latencyMs = 30, .chatterIntervalMs = 100}); }
    CliModemOnSocket side;
};

// SIGINT ends the job through its end path: exit code 6, and the modem
// answers the next command at once.
TEST_P(Z7cliInterrupted, DuringAReadAndAFlash)
{
    Z7cli read(side.link(GetParam()) + QStringList{QStringLiteral("read")});
    read.start();
    // Waiting for progress puts the signal in the middle of the job, not before it has begun
    // talking to the modem.
    ASSERT_TRUE(read.waitForError(QStringLiteral(" 20% ("))) << text(read.errText);
    read.signal(SIGINT);
    ASSERT_EQ(read.finish(), 6) << text(read.errText);
    // An interrupted read prints no rows at all, so a script cannot take a part for the whole.
    EXPECT_TRUE(read.outText.isEmpty());
    EXPECT_TRUE(read.errText.contains(QStringLiteral("read interrupted"))) << text(read.errText);

    // A fresh process must get its answer, which shows that the interrupted one left the modem
    // ready for commands.
    Z7cli next(side.link(GetParam()) + QStringList{QStringLiteral("identify")});
    ASSERT_EQ(next.run(), 0) << text(next.errText);

    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("big.kr3"));
    // 48 * 1024 is 49152 bytes, enough to be still under way at 20%. No --yes-older is given, so
    // the date must count as newer than the modem's firmware, or the job would stop at that
    // question.
    test::writeFile(image, test::firmwareImage(48 * 1024, QDate(2025, 6, 1)));
    Z7cli flash(side.link(GetParam()) + QStringList{QStringLiteral("flash"), image});
    flash.start();
    ASSERT_TRUE(flash.waitForError(QStringLiteral(" 20% ("))) << text(flash.errText);
    flash.signal(SIGINT);
    ASSERT_EQ(flash.finish(), 6) << text(flash.errText);
    EXPECT_TRUE(side.modem().flashedImage().isEmpty());

    Z7cli after(side.link(GetParam()) + QStringList{QStringLiteral("identify")});
    ASSERT_EQ(after.run(), 0) << text(after.errText);
}

INSTANTIATE_TEST_SUITE_P(Links, Z7cliInterrupted, ::testing::Values(LinkKind::Lan, LinkKind::Serial),
                         test::linkTestName);

// A pseudo-terminal as z7cli's standard input, as a person's terminal.
class TypingTerminal
{
public:
    // On failure the path stays empty, which a test can check. The settings are saved here, before
    // z7cli opens the terminal and changes them.
    TypingTerminal()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
        ::tcgetattr(slave, &before);
    }
    ~TypingTerminal()
    {
        ::close(master);
        ::close(slave);
    }
    void type(const QByteArray &bytes) { ASSERT_EQ(::write(master, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size()); }
    // Terminal settings belong to the device, not to a descriptor, so the slave end held open here
    // sees what z7cli changed through its own.
    bool restored() const
    {
        termios now{};
        ::tcgetattr(slave, &now);
        // Raw mode clears bits in these words, such as ICANON and ECHO in c_lflag or ICRNL in
        // c_iflag; one left cleared makes this false.
        return now.c_lflag == before.c_lflag && now.c_iflag == before.c_iflag && now.c_oflag == before.c_oflag;
    }

    int master = -1;
    int slave = -1;
    QString path;
    termios before{};
};

// Keys go to the modem as typed, Ctrl-C too; Ctrl-] ends; the terminal is
// as it was before.
TEST(Z7cliTerminal, RawKeysGoToTheModemAndCtrlRightBracketEnds)
{
    CliModemOnSocket side;
    TypingTerminal tty;
    ASSERT_FALSE(tty.path.isEmpty());
    Z7cli terminal(side.link(LinkKind::Lan) + QStringList{QStringLiteral("terminal")});
    terminal.start(tty.path);
    ASSERT_TRUE(terminal.waitForError(QStringLiteral("Ctrl-] ends"))) << text(terminal.errText);
    EXPECT_FALSE(tty.restored());   // raw meanwhile
    // Drops what z7cli sent while connecting, so that the startsWith check below sees the typed
    // bytes first.
    side.received.clear();
    // Outside raw mode the terminal would turn 0x03 into SIGINT and the final CR into a line feed,
    // so neither would reach the modem unchanged.
    tty.type("\x03\x1bSYS SERN\r");
    ASSERT_TRUE(waitFor([&] {
        terminal.outText += QString::fromUtf8(terminal.process.readAllStandardOutput());
        return terminal.outText.contains(QStringLiteral("Serial number: KR33012345"));
    })) << text(terminal.outText) << side.received.toStdString() << text(terminal.errText);
    EXPECT_TRUE(side.received.startsWith("\x03\x1bSYS SERN\r")) << side.received.toStdString();
    // 0x1D is what Ctrl-] types: the code of ], 0x5D, with only its low five bits kept.
    tty.type("\x1d");
    EXPECT_EQ(terminal.finish(), 0) << text(terminal.errText);
    EXPECT_TRUE(tty.restored());
}

TEST(Z7cliTerminal, ASignalEndsItAndTheTerminalIsRestored)
{
    CliModemOnSocket side;
    TypingTerminal tty;
    Z7cli terminal(side.link(LinkKind::Lan) + QStringList{QStringLiteral("terminal")});
    terminal.start(tty.path);
    ASSERT_TRUE(terminal.waitForError(QStringLiteral("Ctrl-] ends"))) << text(terminal.errText);
    // Sent to the process itself, unlike the typed Ctrl-C above, and it ends with the same code 6
    // as SIGINT does in the jobs.
    terminal.signal(SIGTERM);
    EXPECT_EQ(terminal.finish(), 6) << text(terminal.errText);
    EXPECT_TRUE(tty.restored());
}

} // namespace
} // namespace z7
