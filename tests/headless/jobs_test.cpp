// Every modem job runs without a window: the identification, a read and a
// write with SAP, the log download and a firmware update, against the
// simulated modem on a line like a real one, in a program that has only a
// QCoreApplication.
#include "core/clock.h"
#include "firmware/firmwareupdate.h"
#include "floodpeer.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemlog/logdownload.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "support/jobs.h"
#include "support/linkparams.h"
#include "support/memorygrowth.h"
#include "support/simulatedline.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::LinkKind;
using test::waitFor;

// The program's jobs on one link: the modem object the window and z7cli hold.
struct Jobs
{
    explicit Jobs(LinkKind kind)
        : sim(kind, test::testModemSetup(dir.path() + QStringLiteral("/")))
    {
    }

    QTemporaryDir dir;
    test::SimModemOnSocket sim;
    Modem &modem = sim.modem;
    ParameterTable &table = sim.modem.table();
    ParameterExchange &exchange = sim.modem.exchange();
    ModemLogDownload &logDownload = sim.modem.logDownload();
    FirmwareUpdate &update = sim.modem.firmware();

    bool idle(int timeoutMs = 120000)
    {
        return waitFor([this] { return !sim.link.conversation().isBusy(); }, timeoutMs);
    }
};

class HeadlessJobsTest : public ::testing::TestWithParam<LinkKind>
{
};

TEST_P(HeadlessJobsTest, IdentifyReadWriteLogAndFlashOnALineLikeARealOne)
{
    ASSERT_EQ(qobject_cast<QCoreApplication *>(QCoreApplication::instance())->metaObject()->className(),
              std::string("QCoreApplication"));
    Jobs jobs(GetParam());
    sim::SimModem &modem = jobs.sim.simulator.modem();
    test::putOnSimulatedLine(jobs.sim.simulator, {.latencyMs = 30, .jitterMs = 5});

    ASSERT_EQ(test::detectModem(jobs.modem, 20000), true);
    EXPECT_EQ(jobs.sim.modem.record().astrKvtSerNr, QByteArray("KR33012345"));

    jobs.exchange.readParameters();
    ASSERT_TRUE(jobs.idle());
    ASSERT_EQ(jobs.table.rowCount(), 99);
    EXPECT_EQ(jobs.table.row(1).command, QStringLiteral("BKchr"));
    EXPECT_EQ(jobs.table.row(1).value, QString::fromLatin1(modem.value("BKchr")));

    for (int row = 0; row < jobs.table.rowCount(); ++row) {
        if (jobs.table.row(row).command == QStringLiteral("BKchr"))
            jobs.table.setValue(row, QStringLiteral("9"));
    }
    jobs.sim.dialogs.confirmAnswers = {true};   // store them
    jobs.exchange.writeParameters();
    ASSERT_TRUE(jobs.idle());
    // The store command goes out as the write ends, after its last answer:
    // the modem's stored value is the marker waited for.
    EXPECT_TRUE(waitFor([&modem] { return modem.storedValue("BKchr") == "9"; })) << modem.storedValue("BKchr").constData();

    QByteArray log;
    for (int i = 0; i < 20 * 256; ++i)
        log.append(static_cast<char>(i * 13));
    modem.log = log;
    const QString logFile = jobs.dir.filePath(QStringLiteral("modem.txt"));
    jobs.sim.dialogs.confirmAnswers = {true};
    jobs.sim.dialogs.fileAnswers = {logFile};
    ASSERT_TRUE(jobs.logDownload.start());
    ASSERT_TRUE(jobs.idle());
    EXPECT_TRUE(test::readFile(logFile) == log) << test::readFile(logFile).size() << " of " << log.size() << " bytes; "
                                                << jobs.sim.messages().join(u'|').toStdString();

    QByteArray image;
    for (int i = 0; i < 8 * 256; ++i)
        image.append(static_cast<char>(i * 7));
    image[14] = static_cast<char>(0xC1);   // dated 1 June 2025
    image[15] = static_cast<char>(0x5A);
    const QString imageFile = jobs.dir.filePath(QStringLiteral("small.kr3"));
    test::writeFile(imageFile, image);
    ASSERT_TRUE(jobs.update.startUpdate(imageFile));
    ASSERT_TRUE(jobs.idle());
    EXPECT_EQ(modem.flashedImage(), image);
    EXPECT_TRUE(jobs.sim.dialogs.texts(QStringLiteral("error")).isEmpty()) << jobs.sim.dialogs.texts(QStringLiteral("error")).join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Links, HeadlessJobsTest, ::testing::Values(LinkKind::Lan, LinkKind::Serial), test::linkTestName);

// A peer that sends 50 MB without a line end while a job collects its
// answer: the job ends with an Error line, memory stays bounded, and the next
// identification on a good modem works.
//
// The flood comes over a real socket as fast as the link takes it; the
// jobs' time runs on the hand-driven clock, a millisecond for each turn of
// the event loop. A turn takes at most one piece of the flood, so the answer
// limit is always reached well within the jobs' time-outs, on a fast
// machine and on a busy one under the sanitizers alike. (In real time a
// busy machine under the sanitizers took the flood too slowly, and the log
// download timed out before the limit.)
class FloodClock
{
public:
    explicit FloodClock(ModemLink &link) { link.setClock(clock); }

    using Ms = qint64;

    bool runUntil(const std::function<bool()> &condition, Ms limitMs = 60000)
    {
        const qint64 end = clock.nowMs() + limitMs;
        for (;;) {
            QCoreApplication::processEvents();
            if (condition())
                return true;
            if (clock.nowMs() >= end)
                return false;
            clock.advance(1);
        }
    }

    ManualClock clock;
};

struct FloodCase
{
    const char *name;
    const char *trigger;
    const char *errorLine;
};

void PrintTo(const FloodCase &c, std::ostream *out)
{
    *out << c.name;
}

class FloodTest : public ::testing::TestWithParam<FloodCase>
{
};

TEST_P(FloodTest, TheJobEndsAndMemoryStaysBounded)
{
    const FloodCase &c = GetParam();
    constexpr qint64 flood = 50 * 1024 * 1024;
    test::FloodPeer peer(c.trigger, flood);
    Jobs jobs(LinkKind::Lan);
    // What reaches the terminal after the job goes nowhere here (the
    // terminal page keeps a bounded view of it).
    QObject::disconnect(&jobs.sim.link, &ModemLink::terminalText, nullptr, nullptr);
    jobs.sim.link.setLanPort(peer.port());
    FloodClock time(jobs.sim.link);
    const test::MemoryGrowth memory;

    if (c.trigger == std::string("VER ##")) {
        EXPECT_EQ(test::detectModem(jobs.modem, time, 60000), false);
    } else if (c.trigger == std::string("PAC S 0")) {
        jobs.exchange.readParameters();
    } else {
        ASSERT_TRUE(jobs.logDownload.start());
    }
    ASSERT_TRUE(time.runUntil([&] { return !jobs.sim.link.conversation().isBusy(); }));
    ASSERT_TRUE(waitFor([&] { return peer.left() == 0; }, 60000));   // the whole flood came
    ASSERT_TRUE(jobs.sim.connect());   // a marker: the link still reads after the flood
    EXPECT_TRUE(jobs.sim.messages().contains(QString::fromLatin1(c.errorLine))) << jobs.sim.messages().join(u'|').toStdString();
    EXPECT_LT(memory.peak(), 20 * 1024 * 1024) << memory.peak() << " bytes more " << test::MemoryGrowth::measure();
    RecordProperty("memory_growth_bytes", std::to_string(memory.peak()));

    jobs.sim.link.closeModem();
    jobs.sim.link.setLanPort(jobs.sim.simulator.telnetPort());
    EXPECT_EQ(test::detectModem(jobs.modem, time), true);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, FloodTest,
    ::testing::Values(FloodCase{"Identification", "VER ##", "1IDENTIFY: the modem sent more than 4 MiB without a prompt"},
                      FloodCase{"Read", "PAC S 0",
                                "1The command list stopped with 99 commands waiting: the modem sent more than 4 MiB without a prompt"},
                      FloodCase{"LogDownload", "sys log get", "1LOG DOWNLOAD: the modem sent more than 4 MiB without a prompt"}),
    [](const ::testing::TestParamInfo<FloodCase> &p) { return std::string(p.param.name); });

} // namespace
} // namespace z7
