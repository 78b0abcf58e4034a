/*
 * Runs the log download against a simulated modem and compares the saved file, the dialogs, the
 * progress signals and the event log with what was expected. The test bodies are members of class
 * templates over Sim, so one body serves the socket and the hand-driven clock. A test prepares the
 * log and the dialog answers first, then connects and starts the job, and lets sim.runUntil drive
 * both sides until the job no longer runs. The signal spies are in place before a test body
 * begins, so the first signals can be checked too.
 */
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemlog/logdownload.h"
#include "support/linkparams.h"
#include "support/simulatedline.h"
#include "support/simmodemonsocket.h"
#include "support/simmodemonclock.h"

#include <QDir>

#include <algorithm>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::LinkKind;
using test::waitFor;

// The control bytes of the transfer: SYN goes out after the command, one ACK asks for each block,
// and ESC leaves the transfer.
constexpr char ack = 0x06;
constexpr char syn = 0x16;
constexpr char esc = 0x1B;

// `blocks` blocks of 256 bytes with every byte value, CR LF, FF and bytes above 127 among them.
QByteArray logOfBlocks(int blocks)
{
    // Since 7 is odd, the 256 positions of a block give 256 different bytes, and i / 256 moves the
    // pattern on by one a block: block 0 begins 00 07 0E, block 1 begins 01 08 0F. A block lost,
    // doubled or swapped with its neighbour therefore shows in the comparison.
    QByteArray log;
    for (int i = 0; i < blocks * ModemLogDownload::blockSize; ++i)
        log.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return log;
}

// The download from the simulated modem reached through `Sim`: over TCP or
// the pseudo-terminal (SimModemOnSocket), or straight on the hand-driven clock
// (SimModemOnClock, the serial line paced at its baud rate).
template <class Sim>
class LogDownload : public ::testing::TestWithParam<LinkKind>
{
protected:
    using Ms = typename Sim::Ms;

    // The defaults fit a download of three blocks that is saved at the first attempt; a test that
    // wants something else overwrites them before the job starts.
    LogDownload()
    {
        sim.simulated().log = logOfBlocks(3);
        sim.dialogs.confirmAnswers = {true};
        sim.dialogs.fileAnswers = {savedName()};
    }

    QString savedName() const { return dir.filePath(QStringLiteral("modem.txt")); }

    // True means that the job has ended within the 60000 ms, not that anything was saved: a
    // timeout or a declined save gives true as well.
    bool download()
    {
        if (!sim.connect() || !job.start())
            return false;
        return sim.runUntil([this] { return !job.isRunning(); }, Ms{60000});
    }

    void expectEndedCleanly()
    {
        EXPECT_EQ(job.state(), srlEnd);
        EXPECT_FALSE(sim.link.conversation().isBusy());
        EXPECT_FALSE(job.isRunning());
        ASSERT_FALSE(panel.isEmpty());
        EXPECT_FALSE(panel.last().at(0).toBool());
    }

    void savesExactlyTheBlocksTheModemSent()
    {
        // 300 blocks make the announced number 299, more than one byte can hold. The texts count
        // differently: 299 x 256 = 76544 is where the last block starts, 300 x 256 = 76800 is the
        // size saved.
        const QByteArray log = logOfBlocks(300);
        sim.simulated().log = log;
        ASSERT_TRUE(download());
        EXPECT_EQ(test::readFile(savedName()), log);
        EXPECT_EQ(sim.dialogs.texts(QStringLiteral("confirm")), QStringList{QStringLiteral("Do you want save log file now?")});
        ASSERT_EQ(sim.dialogs.fileRequests.size(), 1);
        const FileDialogRequest &request = sim.dialogs.fileRequests[0];
        EXPECT_EQ(request.folder, dir.path() + QStringLiteral("/log/"));
        EXPECT_EQ(request.filter, QStringLiteral("Log File|*.txt"));
        EXPECT_EQ(request.defaultSuffix, QStringLiteral(".txt"));
        EXPECT_TRUE(request.proposedName.endsWith(QStringLiteral(" - Modem Logfile.txt")));
        EXPECT_EQ(maximum.last().at(0).toInt(), 299);
        EXPECT_EQ(actions.last().at(0).toString(), QStringLiteral("76544 / 76544"));
        EXPECT_EQ(sim.messages().last(), QStringLiteral("0LOG DOWNLOAD: 76800 bytes saved to %1").arg(savedName()));
        expectEndedCleanly();
        // The modem is back at its prompt on the same link.
        ASSERT_TRUE(sim.type("ANotch"));
        EXPECT_TRUE(sim.runUntil([this] { return sim.terminal.endsWith("ANotch: OFF\r\ncmd: "); }, Ms{5000}));
    }

    void silenceAfterTheCommandTimesOutAndSendsEsc()
    {
        // The modem does not greet, so no block arrives and there is nothing to ask about: the
        // TimeOut box comes, the save question does not.
        sim.simulated().faults.silentCommands = {"sys log get"};
        ASSERT_TRUE(download());
        EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")), QStringList{QStringLiteral("TimeOut")});
        EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("confirm")).isEmpty());
        EXPECT_FALSE(QFile::exists(savedName()));
        expectEndedCleanly();
        EXPECT_TRUE(sim.messages().contains(QStringLiteral("1LOG DOWNLOAD: stopped after 0 blocks")));
    }

    void aDroppedLinkEndsTheDownloadAndTheModemAnswersAgain()
    {
        sim.simulated().log = logOfBlocks(40);
        sim.simulated().faults.dropAtTransferStep = 5;   // the command, SYN, two ACKs answered, the third not
        ASSERT_TRUE(sim.connect());
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(sim.runUntil([this] { return !job.isRunning(); }, Ms{20000}));
        EXPECT_FALSE(sim.link.isModemOpen());
        // A lost link opens no box and asks no question, although two blocks had come; the event
        // log tells of it.
        EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
        EXPECT_FALSE(QFile::exists(savedName()));
        expectEndedCleanly();
        EXPECT_TRUE(
            sim.messages().contains(QStringLiteral("1LOG DOWNLOAD: the link closed after 2 of 40 blocks; nothing was saved")));
        if (GetParam() == LinkKind::Serial)
            return;   // the simulated adapter is gone for good
        // The modem answers again on a new connection.
        sim.simulated().faults.dropAtTransferStep = -1;
        ASSERT_TRUE(sim.connect());
        ASSERT_TRUE(sim.type("ANotch"));
        EXPECT_TRUE(sim.runUntil([this] { return sim.terminal.endsWith("ANotch: OFF\r\ncmd: "); }, Ms{5000}));
    }

    // Declared before sim, whose setup holds a path inside it: members are built in this order and
    // destroyed in reverse, so the folder is there as long as the modem object is.
    QTemporaryDir dir;
    Sim sim{GetParam(), test::testModemSetup(dir.path() + QStringLiteral("/"))};
    ModemIdentifier &identifier = sim.modem.identifier();
    ModemLogDownload &job = sim.modem.logDownload();
    QSignalSpy panel{&job.progress(), &JobProgress::shownChanged};
    QSignalSpy actions{&job.progress(), &JobProgress::actionChanged};
    QSignalSpy maximum{&job.progress(), &JobProgress::maximumChanged};
};

// Over TCP for the download and the dropped connection; every case on the
// clock on both links.
using LogDownloadTest = LogDownload<test::SimModemOnSocket>;
using LogDownloadOnClockTest = LogDownload<test::SimModemOnClock>;

Z7_TEST_P_REAL_AND_ON_CLOCK(LogDownloadTest, LogDownloadOnClockTest, SavesExactlyTheBlocksTheModemSent,
                            savesExactlyTheBlocksTheModemSent)

Z7_TEST_P_REAL_AND_ON_CLOCK(LogDownloadTest, LogDownloadOnClockTest, ADroppedLinkEndsTheDownloadAndTheModemAnswersAgain,
                            aDroppedLinkEndsTheDownloadAndTheModemAnswersAgain)

TEST_P(LogDownloadOnClockTest, SilenceAfterTheCommandTimesOutAndSendsEsc)
{
    silenceAfterTheCommandTimesOutAndSendsEsc();
    // ESC follows the command directly: no SYN lies between them, because the greeting that calls
    // for it did not come.
    EXPECT_TRUE(sim.side.received.endsWith(QByteArray("sys log get\r") + esc));
}

INSTANTIATE_TEST_SUITE_P(Links, LogDownloadTest, ::testing::Values(LinkKind::Lan), test::linkTestName);
INSTANTIATE_TEST_SUITE_P(Links, LogDownloadOnClockTest, ::testing::Values(LinkKind::Lan, LinkKind::Serial),
                         test::linkTestName);

// A type of its own, so that these tests get their own list of links; added to
// LogDownloadOnClockTest they would run on the serial line as well.
class LogExchangeOnClockTest : public LogDownloadOnClockTest
{
};

TEST_P(LogExchangeOnClockTest, CountZeroGivesOneAckAndOneBlock)
{
    // The 13 bytes are sent as one block filled up with 243 zero bytes, and the file keeps the
    // filling. One block is announced as 0, the number of the last block, so a single ACK is all
    // that follows the SYN.
    sim.simulated().log = QByteArray("short log\r\n\xff\x80", 13);
    ASSERT_TRUE(download());
    EXPECT_TRUE(sim.side.received.endsWith(QByteArray("sys log get\r") + syn + ack));
    QByteArray expected = sim.simulated().log;
    expected.append(256 - expected.size(), '\0');
    EXPECT_EQ(test::readFile(savedName()), expected);
    EXPECT_EQ(maximum.last().at(0).toInt(), 0);
}

TEST_P(LogExchangeOnClockTest, CountOneTwoAnnounces258AndShowsTheBytesOfTheFirstBlock)
{
    // 259 blocks are announced as 258, which is 0x0102: the two bytes differ, so reading them in
    // the wrong order would give 0x0201 = 513.
    sim.simulated().log = logOfBlocks(259);
    ASSERT_TRUE(download());
    EXPECT_EQ(maximum.first().at(0).toInt(), 258);
    // 258 x 256 = 66048 is the offset of the last block, and the first block counts as offset 0.
    EXPECT_EQ(actions.at(1).at(0).toString(), QStringLiteral("66048 / 0"));   // after the empty one of srlGo
    EXPECT_EQ(sim.side.received.count(ack), 259);
}

TEST_P(LogExchangeOnClockTest, AFailedWriteShowsTheReasonAndOffersTheDialogAgain)
{
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/modem.txt"));
    // The first name lies in a folder that does not exist, so writing there fails; the second is
    // taken by the dialog shown again. The received log has to survive the failed attempt.
    sim.dialogs.fileAnswers = {unwritable, savedName()};
    ASSERT_TRUE(download());
    const QStringList errors = sim.dialogs.texts(QStringLiteral("error"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("no-such-folder"))) << errors[0].toStdString();
    EXPECT_EQ(sim.dialogs.fileRequests.size(), 2);
    EXPECT_EQ(test::readFile(savedName()), sim.simulated().log);
}

TEST_P(LogExchangeOnClockTest, NoSavesNothing)
{
    sim.dialogs.confirmAnswers = {false};
    ASSERT_TRUE(download());
    EXPECT_TRUE(sim.dialogs.fileRequests.isEmpty());
    // 3 x 256 = 768 bytes. The line begins with 0, like that of a saved download, because
    // declining is not an error.
    EXPECT_EQ(sim.messages().last(), QStringLiteral("0LOG DOWNLOAD: 768 bytes received, not saved"));
    expectEndedCleanly();
}

TEST_P(LogExchangeOnClockTest, RefusedWhileAnotherJobHoldsTheModem)
{
    ASSERT_TRUE(sim.connect());
    // A foreign session holds the link. The job must refuse before its first byte and name the
    // holder in the box; the session stays open, and the test ends it itself.
    ModemSession *other = sim.link.beginSession(QStringLiteral("READ PARAMETERS"));
    EXPECT_FALSE(job.start());
    EXPECT_EQ(sim.link.txBytes(), 0);
    ASSERT_EQ(sim.dialogs.texts(QStringLiteral("info")).size(), 1);
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("info"))[0].contains(QStringLiteral("READ PARAMETERS")));
    EXPECT_FALSE(job.isRunning());
    other->end();
}

INSTANTIATE_TEST_SUITE_P(Lan, LogExchangeOnClockTest, ::testing::Values(LinkKind::Lan), test::linkTestName);

// The download on lines like real ones: latency, answers in pieces, status
// lines while idle, 115200 baud on either link. Every line on the clock, and
// the line with everything at once over TCP and the pseudo-terminal.
template <class Sim>
class LogOnLine : public ::testing::TestWithParam<test::SimulatedLineCase>
{
protected:
    using Ms = typename Sim::Ms;

    void savesTheLogByteForByte()
    {
        test::putOnSimulatedLine(sim, GetParam().conditions.line);
        const QByteArray log = logOfBlocks(24);
        sim.simulated().log = log;
        const QString saved = dir.filePath(QStringLiteral("modem.txt"));
        sim.dialogs.confirmAnswers = {true};
        sim.dialogs.fileAnswers = {saved};
        ASSERT_TRUE(sim.connect());
        ASSERT_TRUE(job.start());
        ASSERT_TRUE(sim.runUntil([this] { return !job.isRunning(); }, Ms{30000}));
        EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("info")).isEmpty());
        const QByteArray got = test::readFile(saved);
        EXPECT_EQ(got.size(), log.size()) << sim.messages().join(u'|').toStdString();
        // The form of mismatch with both ends copes with files of unequal length, and
        // mid(log.size()) prints what was received beyond the log, nothing if the file is short.
        EXPECT_TRUE(got == log) << "first difference at byte "
                                << std::mismatch(got.begin(), got.end(), log.begin(), log.end()).first - got.begin()
                                << ": " << got.mid(log.size()).constData();
        EXPECT_FALSE(sim.link.conversation().isBusy());
    }

    QTemporaryDir dir;
    Sim sim{GetParam().link, test::testModemSetup(dir.path() + QStringLiteral("/"))};
    ModemIdentifier &identifier = sim.modem.identifier();
    ModemLogDownload &job = sim.modem.logDownload();
};

using LogOnSimulatedLineTest = LogOnLine<test::SimModemOnSocket>;
using LogOnSimulatedLineOnClockTest = LogOnLine<test::SimModemOnClock>;

Z7_TEST_P_REAL_AND_ON_CLOCK(LogOnSimulatedLineTest, LogOnSimulatedLineOnClockTest, SavesTheLogByteForByte, savesTheLogByteForByte)

INSTANTIATE_TEST_SUITE_P(Lines, LogOnSimulatedLineOnClockTest, ::testing::ValuesIn(test::simulatedLineCases()),
                         test::simulatedLineCaseName);
INSTANTIATE_TEST_SUITE_P(Lines, LogOnSimulatedLineTest,
                         ::testing::ValuesIn(test::simulatedLineCasesNamed("Everything")), test::simulatedLineCaseName);

} // namespace
} // namespace z7
