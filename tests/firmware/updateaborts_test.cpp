#include "firmwarefixture.h"
#include "support/jobs.h"
#include "support/linkparams.h"

#include <gtest/gtest.h>

#include <functional>

namespace z7 {
namespace {

using test::ack;
using test::FirmwareFixture;
using test::firmwareImage;
using test::imageDate;
using test::LinkKind;
using test::nak;

struct AbortCase
{
    const char *name;
    std::function<void(sim::SimModem &)> fault;
    QList<bool> answers;
    const char *boxKind;     // nullptr: no box
    const char *boxText;
    const char *howFar;      // the start of the Error line's account
    const char *reason;      // the end of the Error line
    bool linkDrops = false;
};

// What the modem got after "UPDATE" CR when the update stops before the first sector.
const QByteArray beforeSectors = QByteArray(1, ack) + nak;

const AbortCase abortCases[] = {
    {"NakToSector3", [](sim::SimModem &m) { m.faults.nakAtSector = 3; }, {}, nullptr, "",
     "after 768 of 2560 bytes, sector 3 of 10, in ", "the modem answered 15 to sector 3"},
    {"TwoBytesToASector", [](sim::SimModem &m) { m.faults.doubleAck = true; }, {}, nullptr, "",
     "after 256 of 2560 bytes, sector 1 of 10, in ", "the modem answered 06 06 to sector 1"},
    {"SilentLoader", [](sim::SimModem &m) { m.faults.silentCommands = {"UPDATE"}; }, {}, "info", "TimeOut",
     "before the first sector", "no answer to the update command"},
    {"UnknownChip", [](sim::SimModem &m) { m.flash.maker = 0x02; }, {}, nullptr, "",
     "before the first sector", "the flash chip is unknown"},
    {"KnownMakerUnknownDevice", [](sim::SimModem &m) { m.flash.device = 0x11; }, {}, "error",
     "Unknown flash device!\n\rAtmel device 11 hex: its sector size is not known, the firmware was not sent.",
     "before the first sector", "the flash device 11 of Atmel has no known sector size"},
    {"YesToTheDateQuestion", [](sim::SimModem &m) { m.flash.date = QDate(2030, 1, 1); }, {true}, "confirm",
     "Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?",
     "before the first sector", "the operator stopped it at the flash date question"},
    {"LinkDroppedAtSector4", [](sim::SimModem &m) { m.faults.dropAtTransferStep = 3 + 4; }, {}, nullptr, "",
     "after 1024 of 2560 bytes, sector 4 of 10, in ", "the link closed", true},
};

struct AbortParam
{
    LinkKind link;
    AbortCase abort;
};

void PrintTo(const AbortParam &param, std::ostream *out)
{
    *out << test::linkName(param.link) << "_" << param.abort.name;
}

class UpdateAbortTest : public ::testing::TestWithParam<AbortParam>, public FirmwareFixture
{
protected:
    UpdateAbortTest()
        : FirmwareFixture(GetParam().link)
    {
    }
};

TEST_P(UpdateAbortTest, EndsThroughTheEndPathAndSaysHowFarItGot)
{
    const AbortCase &c = GetParam().abort;
    c.fault(sim.simulator.modem());
    sim.dialogs.confirmAnswers = c.answers;
    const QString file = writeImage(firmwareImage(10 * 256, imageDate));
    ASSERT_TRUE(run(file));

    expectEndedCleanly(file);
    EXPECT_TRUE(sim.simulator.modem().flashedImage().isEmpty());
    EXPECT_EQ(statuses.contains(QStringLiteral("UPDATE: ABORT")), !c.linkDrops);
    if (c.boxKind) {
        ASSERT_EQ(sim.dialogs.boxes.size(), 1);
        EXPECT_EQ(sim.dialogs.boxes[0].kind, QString::fromLatin1(c.boxKind));
        EXPECT_EQ(sim.dialogs.boxes[0].text, QString::fromLatin1(c.boxText));
    } else {
        EXPECT_TRUE(sim.dialogs.boxes.isEmpty()) << sim.dialogs.boxes.value(0).text.toStdString();
    }
    const QString event = lastEvent();
    EXPECT_TRUE(event.startsWith(QStringLiteral("1FIRMWARE UPDATE: stopped ") + QString::fromLatin1(c.howFar)))
        << event.toStdString();
    EXPECT_TRUE(event.endsWith(QString::fromLatin1(c.reason))) << event.toStdString();

    if (c.linkDrops) {
        EXPECT_FALSE(sim.link.isModemOpen());
        if (GetParam().link == LinkKind::Serial)
            return;   // the simulated adapter is gone for good
        sim.simulator.modem().faults.dropAtTransferStep = -1;
        ASSERT_TRUE(sim.connect());
    } else if (GetParam().link == LinkKind::Lan) {
        EXPECT_TRUE(updateBytes().endsWith(QByteArray(1, nak)));
        if (c.howFar == std::string("before the first sector")) {
            const bool silent = c.boxText == std::string("TimeOut");
            EXPECT_EQ(updateBytes(), QByteArray("UPDATE\r") + (silent ? QByteArray(1, nak) : beforeSectors));
        }
    }
    EXPECT_TRUE(modemAnswersOnTheTerminal());
}

std::vector<AbortParam> abortParams()
{
    std::vector<AbortParam> params;
    for (LinkKind link : {LinkKind::Lan, LinkKind::Serial}) {
        for (const AbortCase &c : abortCases)
            params.push_back({link, c});
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdateAbortTest, ::testing::ValuesIn(abortParams()),
                         [](const ::testing::TestParamInfo<AbortParam> &p) {
                             return std::string(test::linkName(p.param.link)) + "_" + p.param.abort.name;
                         });

// The loader waits only so long for the sector count while a date question is open.
struct QuestionTimeCase
{
    const char *name;
    int loaderTimeoutMs;   // the simulated loader's silence time-out
    int patienceMs;        // how long the update trusts it to wait
    int boxOpenMs;         // how long the operator takes to answer No
    bool nakSent;          // the loader may still wait: NAK tells it to leave
};

void PrintTo(const QuestionTimeCase &c, std::ostream *out)
{
    *out << c.name;
}

class LoaderWhileAskingTest : public ::testing::TestWithParam<QuestionTimeCase>, public FirmwareFixture
{
protected:
    LoaderWhileAskingTest()
        : FirmwareFixture(LinkKind::Lan)
    {
    }
};

TEST_P(LoaderWhileAskingTest, ALateNoEndsTheUpdateWithoutSendingTheCountIntoTheCommandLine)
{
    const QuestionTimeCase &c = GetParam();
    sim.simulator.modem().setLine({.transferTimeoutMs = c.loaderTimeoutMs});
    sim.simulator.modem().flash.date = QDate(2030, 1, 1);
    update.setLoaderPatienceMs(c.patienceMs);
    sim.dialogs.onBox = [&c](const test::ScriptedDialogs::Box &box) {
        if (box.kind == QStringLiteral("confirm"))
            test::waitFor([] { return false; }, c.boxOpenMs);   // the modal box is open meanwhile
    };
    const QString file = writeImage(firmwareImage(1000, imageDate));
    ASSERT_TRUE(run(file));

    expectEndedCleanly(file);
    EXPECT_EQ(updateBytes(), QByteArray("UPDATE\r") + ack + (c.nakSent ? QByteArray(1, nak) : QByteArray()));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")),
              QStringList{QStringLiteral("The modem stopped waiting for the firmware while the question was open.\n\r"
                                         "Nothing was sent; please press \"update firmware\" again.")});
    EXPECT_TRUE(lastEvent().contains(QStringLiteral("the modem's loader stopped waiting while the question was open")))
        << lastEvent().toStdString();
    EXPECT_TRUE(modemAnswersOnTheTerminal());
}

INSTANTIATE_TEST_SUITE_P(Times, LoaderWhileAskingTest, ::testing::Values(
    QuestionTimeCase{"LoaderGaveUpAndSaidSo", 300, 4500, 700, false},
    QuestionTimeCase{"PatienceUsedUp", 5000, 200, 400, true}),
    [](const ::testing::TestParamInfo<QuestionTimeCase> &p) { return std::string(p.param.name); });

TEST(FirmwareSerialSide, AfterAnInterruptedTransferTheModemIsIdentifiedOnceTheLoaderHasTimedOut)
{
    FirmwareFixture f(LinkKind::Serial);
    f.sim.simulator.modem().setLine({.transferTimeoutMs = 500});
    const QString file = f.writeImage(firmwareImage(60 * 256, imageDate));
    ASSERT_TRUE(f.sim.connect());
    ASSERT_TRUE(f.update.startUpdate(file));
    ASSERT_TRUE(test::waitFor([&f] { return f.update.sectorsDone() >= 3; }, 10000));
    f.sim.link.conModemClick();   // "con modem" closes the port mid-transfer
    ASSERT_TRUE(test::waitFor([&f] { return !f.update.isRunning(); }));
    f.expectEndedCleanly(file);
    EXPECT_TRUE(f.lastEvent().endsWith(QStringLiteral(": the link closed"))) << f.lastEvent().toStdString();
    EXPECT_TRUE(f.sim.simulator.modem().flashedImage().isEmpty());

    test::waitFor([] { return false; }, 1000);   // the loader's silence time-out passes
    EXPECT_EQ(test::detectModem(f.identifier), true);
    EXPECT_EQ(f.sim.link.ModemData.astrKvtTyp, "KR-330");
    EXPECT_TRUE(f.modemAnswersOnTheTerminal());
}

} // namespace
} // namespace z7
