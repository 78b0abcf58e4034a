// Every state of the log download on a scripted modem and a hand-driven
// clock: what the modem answers, silence, garbage, a lost link, a flood,
// a second request, and questions answered late.
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemlog/logdownload.h"
#include "support/scriptedpeerlink.h"
#include "support/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// After the command the program sends SYN to get the number of blocks, one ACK for each block, and
// ESC to break off.
constexpr char ack = 0x06;
constexpr char syn = 0x16;
constexpr char esc = 0x1B;
constexpr int block = ModemLogDownload::blockSize;

// The modem's side of the log transfer, with the faults of the cases below.
struct LogPeer
{
    enum class Step { Exit, Count, Block };

    QByteArray log;
    int silentFrom = -1;          // the first exchange (0 the command, 1 SYN, 2.. ACKs) not answered
    int dropAt = -1;              // the exchange at which the link drops
    QByteArray garbageAt0;        // said instead of the loader's greeting
    bool inTransfer = false;
    // Counts the writes heard in the transfer, answered or not, so the nth ACK is exchange n + 1.
    int exchange = 0;
    int blocksSent = 0;
};

// The peer sits behind takeBytes: what the program writes goes through heard(), which answers with
// say() after a delay on the hand-driven clock. The peer's counters are not reset by a new
// command, so a test runs one download.
class LogMachineTest : public ::testing::Test
{
protected:
    LogMachineTest()
    {
        peer.log = logBlocks(3);
        net.scripted.takeBytes = [this](const QByteArray &bytes) { return heard(bytes); };
        net.dialogs.confirmAnswers = {true};
        net.dialogs.fileAnswers = {saved()};
    }

    static QByteArray logBlocks(int blocks)
    {
        QByteArray log;
        for (int i = 0; i < blocks * block; ++i)
            log.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
        return log;
    }
    QString saved() const { return dir.filePath(QStringLiteral("modem.txt")); }

    // Expects a write to carry one message, the whole command or a single control byte, since it
    // compares for equality. The drop is tested before the silence, and silence swallows ESC as
    // well: with silentFrom = 2 the command and SYN are answered and nothing after them.
    bool heard(const QByteArray &bytes)
    {
        if (!inTransferOrStarting(bytes))
            return false;
        const int at = peer.exchange++;
        if (at == peer.dropAt) {
            net.peer->drop();
            return true;
        }
        if (peer.silentFrom >= 0 && at >= peer.silentFrom)
            return true;
        if (at == 0) {
            net.scripted.say(peer.garbageAt0.isEmpty() ? QByteArray("\r\nLog transfer ready: SYN starts it, ESC to exit.\r\n")
                                                    : peer.garbageAt0,
                          5);
        } else if (bytes == QByteArray(1, syn)) {
            // The number of the last block, high byte first: 40 blocks give 39, sent as 00 27. The
            // log has to consist of whole blocks, at least one.
            const int count = static_cast<int>(peer.log.size() / block) - 1;
            net.scripted.say(QByteArray(1, static_cast<char>(count >> 8)) + static_cast<char>(count & 0xFF), 5);
        } else if (bytes == QByteArray(1, ack) && peer.blocksSent * block < peer.log.size()) {
            // blocksSent is both the count so far and the index of the next block; an ACK after
            // the last block gets no answer.
            net.scripted.say(peer.log.mid(peer.blocksSent++ * block, block), 20);
        } else if (bytes == QByteArray(1, esc)) {
            peer.inTransfer = false;
        }
        return true;
    }
    bool inTransferOrStarting(const QByteArray &bytes)
    {
        // The test has a side effect: the command itself opens the transfer and is then counted as
        // exchange 0.
        if (bytes == "sys log get\r")
            peer.inTransfer = true;
        return peer.inTransfer;
    }

    // Starts the download and runs the clock until it has ended.
    bool download(test::ClockMs limit = test::ClockMs{60000})
    {
        if (!job.start())
            return false;
        return net.runUntil([this] { return !job.isRunning(); }, limit);
    }
    QByteArray afterCommand() const
    {
        const QByteArray written = net.written();
        // 12 is the length of the command with its CR. The command must have been written before
        // this is called.
        return written.mid(written.indexOf("sys log get\r") + 12);
    }
    bool endedCleanly() const
    {
        return job.state() == srlEnd && !job.isRunning() && !net.link.conversation().isBusy() && !job.progress().isShown();
    }

    QTemporaryDir dir;
    test::ScriptedPeerLink net{test::testModemSetup(dir.path() + QStringLiteral("/"))};
    LogPeer peer;
    ModemIdentifier &identifier = net.modem.identifier();
    ModemLogDownload &job = net.modem.logDownload();
};

TEST_F(LogMachineTest, EveryBlockIsAskedForOnceItsPredecessorIsCompleteAndSavedAsItCame)
{
    peer.log = logBlocks(40);
    ASSERT_TRUE(download());
    EXPECT_EQ(test::readFile(saved()), peer.log);
    // Equality, not a prefix: one SYN, 40 ACKs and nothing more, so a complete log is followed by
    // neither another ACK nor an ESC.
    EXPECT_EQ(afterCommand(), QByteArray(1, syn) + QByteArray(40, ack));
    EXPECT_EQ(job.blocksMax(), 39);
    EXPECT_TRUE(endedCleanly());
    EXPECT_EQ(net.messages().last(), QStringLiteral("0LOG DOWNLOAD: 10240 bytes saved to %1").arg(saved()));
    // A block is asked for as soon as the one before has come, not on the next
    // tick: 40 blocks that each take 20 ms take 40 x 20 ms and little more.
    EXPECT_LT(net.clock.nowMs(), 1100 + 40 * 20 + 200);
}

struct LogCase
{
    const char *name;
    // Changes the peer after its log is set and before the job starts.
    std::function<void(LogPeer &)> fault;
    const char *infoBox;       // "" for none
    bool escSent;
    bool savedSomething;
    const char *line;          // an event-log line that must be there
};

void PrintTo(const LogCase &c, std::ostream *out)
{
    *out << c.name;
}

class LogFaultTest : public LogMachineTest, public ::testing::WithParamInterface<LogCase>
{
};

TEST_P(LogFaultTest, EndsThroughTheEndPath)
{
    const LogCase &c = GetParam();
    peer.log = logBlocks(5);
    c.fault(peer);
    ASSERT_TRUE(download());
    EXPECT_TRUE(endedCleanly());
    // An empty text in the table stands for an empty list, so a case without a box also fails if
    // one appears.
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")), *c.infoBox ? QStringList{QString::fromLatin1(c.infoBox)} : QStringList{});
    EXPECT_EQ(afterCommand().endsWith(esc), c.escSent) << afterCommand().toHex().toStdString();
    EXPECT_EQ(QFile::exists(saved()), c.savedSomething);
    EXPECT_TRUE(net.messages().contains(QString::fromLatin1(c.line))) << net.messages().join(u'|').toStdString();
}

// Silence before the first block is a timeout with a box and ESC; once blocks have come, they are
// kept. In ThirdBlockMissing exchanges 0 to 3 are the command, SYN and two ACKs, so exchange 4,
// the third ACK, stays unanswered and 2 of 5 blocks are saved. When the link is lost at the count,
// the total has not arrived yet and the line says 1. The garbage is given with its length because
// its first byte is zero and would end a C string.
const LogCase logCases[] = {
    {"SilentCommand", [](LogPeer &p) { p.silentFrom = 0; }, "TimeOut", true, false, "1LOG DOWNLOAD: stopped after 0 blocks"},
    {"GarbageGreeting", [](LogPeer &p) { p.garbageAt0 = QByteArray("\x00\xff\x7f?\r\n", 6); }, "TimeOut", true, false,
     "1LOG DOWNLOAD: stopped after 0 blocks"},
    {"NoCount", [](LogPeer &p) { p.silentFrom = 1; }, "TimeOut", true, false, "1LOG DOWNLOAD: stopped after 0 blocks"},
    {"NoFirstBlock", [](LogPeer &p) { p.silentFrom = 2; }, "TimeOut", true, false, "1LOG DOWNLOAD: stopped after 0 blocks"},
    {"ThirdBlockMissing", [](LogPeer &p) { p.silentFrom = 4; }, "", false, true, "1LOG DOWNLOAD: the modem sent 2 of 5 blocks"},
    {"LinkLostAtTheCount", [](LogPeer &p) { p.dropAt = 1; }, "", false, false,
     "1LOG DOWNLOAD: the link closed after 0 of 1 blocks; nothing was saved"},
    {"LinkLostAtBlock3", [](LogPeer &p) { p.dropAt = 4; }, "", false, false,
     "1LOG DOWNLOAD: the link closed after 2 of 5 blocks; nothing was saved"},
};

INSTANTIATE_TEST_SUITE_P(Faults, LogFaultTest, ::testing::ValuesIn(logCases),
                         [](const ::testing::TestParamInfo<LogCase> &p) { return std::string(p.param.name); });

TEST_F(LogMachineTest, AFloodBeforeTheBlocksStopsTheDownloadWithEsc)
{
    // 5 MiB in place of the greeting, beyond the 4 MiB at which the job gives up.
    peer.garbageAt0 = QByteArray(5 * 1024 * 1024, 'x');
    ASSERT_TRUE(download());
    EXPECT_TRUE(endedCleanly());
    EXPECT_TRUE(afterCommand().endsWith(esc));
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1LOG DOWNLOAD: the modem sent more than 4 MiB without a prompt")));
    EXPECT_FALSE(QFile::exists(saved()));
}

TEST_F(LogMachineTest, ASecondRequestIsRefusedBeforeItSendsAnything)
{
    ASSERT_TRUE(job.start());
    // Lets the first request get under way, so that the bytes compared below belong to it.
    net.advance(50);
    const QByteArray before = net.written();
    EXPECT_FALSE(job.start());
    EXPECT_EQ(net.written(), before);
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")),
              QStringList{QStringLiteral("The modem is busy (LOG DOWNLOAD).\n\rPlease try again when it has finished.")});
    ASSERT_TRUE(net.runUntil([this] { return !job.isRunning(); }));
    EXPECT_EQ(test::readFile(saved()), peer.log);
}

// The save question waits for the operator as long as it takes; the job
// keeps its session meanwhile and the modem is not asked for anything more.
TEST_F(LogMachineTest, TheSaveQuestionAnsweredMinutesLaterStillSaves)
{
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(job.start());
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    const QByteArray sent = net.written();
    net.advance(5 * 60 * 1000);
    EXPECT_TRUE(job.isRunning());
    EXPECT_EQ(net.written(), sent);
    net.dialogs.answerHeld(true);
    ASSERT_TRUE(net.runUntil([this] { return !job.isRunning(); }));
    EXPECT_EQ(test::readFile(saved()), peer.log);
}

TEST_F(LogMachineTest, AStopEndsItWithEscAndTheModemIsFreeAgain)
{
    peer.log = logBlocks(50);
    ASSERT_TRUE(job.start());
    // Stops in the middle of the blocks, after at least 10 of 50; what has come by then is
    // discarded, unlike after a block that fails to come.
    ASSERT_TRUE(net.runUntil([this] { return peer.blocksSent >= 10; }));
    net.modem.stopJob(QStringLiteral("the program closes"));
    ASSERT_TRUE(net.runUntil([this] { return !job.isRunning(); }, test::ClockMs{1000}));
    EXPECT_TRUE(afterCommand().endsWith(esc));
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1LOG DOWNLOAD: the program closes")));
    EXPECT_FALSE(QFile::exists(saved()));
    EXPECT_FALSE(net.link.conversation().isBusy());
}

} // namespace
} // namespace z7
