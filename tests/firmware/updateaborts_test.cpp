/*
 * Runs whole firmware updates against a simulated modem, over TCP or a pseudo-terminal, and makes
 * them stop early or wait at a date question. For the aborts a table row injects one fault and
 * names the traces it must leave; one templated body runs the update and compares boxes, result,
 * event line, page labels and sent bytes. The later tests drive the steps themselves, and their
 * order matters: set up the modem, connect, start, wait for the wanted state, then answer or close
 * the port.
 */
#include "firmwarefixture.h"
#include "support/jobs.h"
#include "support/linkparams.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace z7 {
namespace {

using test::ack;
using test::FirmwareOnClockFixture;
using test::FirmwareOnSocketFixture;
using test::firmwareImage;
using test::imageDate;
using test::LinkKind;
using test::nak;
using test::zeroFilled;

// One fault and what it must leave behind. The result is checked for the reason followed by howFar
// in brackets, the event line for howFar and then the reason, so howFar has to end before the part
// that varies from run to run.
struct AbortCase
{
    const char *name;
    std::function<void(sim::SimModem &)> fault;
    // Handed to the confirm boxes before the run; true is a yes to "Do you want abort?".
    QList<bool> answers;
    const char *boxKind;     // nullptr: no box before the result's
    const char *boxText;
    const char *howFar;      // the start of the event line's account
    const char *reason;      // why it ended, in the event line and the result
    UpdateOutcome outcome;
    // With the link gone no ABORT status and no closing NAK are expected.
    bool linkDrops = false;
};

// What the modem got after "UPDATE" CR when the update stops before the first sector.
const QByteArray beforeSectors = QByteArray(1, ack) + nak;

// The image has 10 * 256 = 2560 bytes. The byte count in howFar includes the sector at which the
// update stopped: a NAK to sector 3 gives 3 * 256 = 768, a link dropped at sector 4 gives 1024.
const AbortCase abortCases[] = {
    {"NakToSector3", [](sim::SimModem &m) { m.faults.nakAtSector = 3; }, {}, nullptr, "",
     "after 768 of 2560 bytes, sector 3 of 10, in ", "the modem answered 15 to sector 3", UpdateOutcome::Failed},
    {"TwoBytesToASector", [](sim::SimModem &m) { m.faults.doubleAck = true; }, {}, nullptr, "",
     "after 256 of 2560 bytes, sector 1 of 10, in ", "the modem answered 06 06 to sector 1", UpdateOutcome::Failed},
    {"SilentLoader", [](sim::SimModem &m) { m.faults.silentCommands = {"UPDATE"}; }, {}, "info", "TimeOut",
     "before the first sector", "no answer to the update command", UpdateOutcome::TimedOut},
    {"UnknownChip", [](sim::SimModem &m) { m.flash.maker = 0x02; }, {}, nullptr, "",
     "before the first sector", "the flash chip is unknown", UpdateOutcome::Refused},
    {"KnownMakerUnknownDevice", [](sim::SimModem &m) { m.flash.device = 0x11; }, {}, nullptr, "",
     "before the first sector", "the flash device 11 of Atmel has no known sector size", UpdateOutcome::Refused},
    {"YesToTheDateQuestion", [](sim::SimModem &m) { m.flash.date = QDate(2030, 1, 1); }, {true}, "confirm",
     "Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?",
     "before the first sector", "the operator stopped it at the flash date question", UpdateOutcome::Stopped},
    {"LinkDroppedAtSector4", [](sim::SimModem &m) { m.faults.dropAtTransferStep = 3 + 4; }, {}, nullptr, "",
     "after 1024 of 2560 bytes, sector 4 of 10, in ", "the link closed", UpdateOutcome::LinkError, true},
};

struct AbortParam
{
    LinkKind link;
    AbortCase abort;
};

// GoogleTest finds this by argument-dependent lookup when it reports a case; without it the
// parameter would be printed as raw bytes.
void PrintTo(const AbortParam &param, std::ostream *out)
{
    *out << test::linkName(param.link) << "_" << param.abort.name;
}

// Every fault on both links on the hand-driven clock; over TCP a dropped
// connection, and a refused sector on the pseudo-terminal.
template <class Fixture>
class UpdateAbort : public ::testing::TestWithParam<AbortParam>, public Fixture
{
protected:
    // GoogleTest sets the parameter before it builds the test object, so the link can be chosen
    // here. Fixture depends on the template parameter, which is why its members need this-> in
    // this class and GetParam() does not.
    UpdateAbort()
        : Fixture(GetParam().link)
    {
    }

    // On the serial side a dropped link is an unplugged adapter.
    void endsThroughTheEndPathAndShowsTheResult()
    {
        const AbortCase &c = GetParam().abort;
        c.fault(this->sim.simulated());
        this->sim.dialogs.confirmAnswers = c.answers;
        const QString file = this->writeImage(firmwareImage(10 * 256, imageDate));
        ASSERT_TRUE(this->run(file));

        this->expectEndedCleanly(file);
        // Even where some sectors had been accepted, the simulated modem must not report a partial
        // image.
        EXPECT_TRUE(this->sim.simulated().flashedImage().isEmpty());
        EXPECT_EQ(this->statuses.contains(QStringLiteral("UPDATE: ABORT")), !c.linkDrops);
        if (c.boxKind) {
            // The result's box comes last, so the case's own box is at index 0. ASSERT is needed
            // because the next lines index the list.
            ASSERT_EQ(this->sim.dialogs.boxes.size(), 2);
            EXPECT_EQ(this->sim.dialogs.boxes[0].kind, QString::fromLatin1(c.boxKind));
            EXPECT_EQ(this->sim.dialogs.boxes[0].text, QString::fromLatin1(c.boxText));
        } else {
            EXPECT_EQ(this->sim.dialogs.boxes.size(), 1) << this->sim.dialogs.boxes.value(0).text.toStdString();
        }
        const UpdateResult::Kind kind =
            c.outcome == UpdateOutcome::Stopped ? UpdateResult::Kind::Stopped : UpdateResult::Kind::Failed;
        this->expectResult(kind);
        EXPECT_EQ(this->update.updateResult().outcome, c.outcome);
        // For NakToSector3 this is "The modem answered 15 to sector 3 (after 768 of 2560 bytes,
        // sector 3 of 10, in ".
        const QString why =
            test::capitalised(QString::fromLatin1(c.reason)) + QStringLiteral(" (") + QString::fromLatin1(c.howFar);
        EXPECT_TRUE(this->update.updateResult().details.startsWith(why)) << this->update.updateResult().details.toStdString();
        const QString event = this->lastEvent();
        const QString verb = kind == UpdateResult::Kind::Stopped ? QStringLiteral("stopped ") : QStringLiteral("failed ");
        EXPECT_TRUE(event.startsWith(QStringLiteral("1FIRMWARE UPDATE: ") + verb + QString::fromLatin1(c.howFar)))
            << event.toStdString();
        EXPECT_TRUE(event.contains(QStringLiteral(": ") + QString::fromLatin1(c.reason) + QStringLiteral(". ")))
            << event.toStdString();
        // The page shows the image, and the flash when the loader told it.
        EXPECT_EQ(this->pageLabel("lblUpdImage"), QStringLiteral("Image: 2560 bytes, dated ") + shortDateText(imageDate));
        // Of these cases only the silent loader times out, and it never told its flash. An unknown
        // chip is refused but still shown.
        EXPECT_EQ(this->pageLabel("lblUpdFlash").isEmpty(), c.outcome == UpdateOutcome::TimedOut);

        if (c.linkDrops) {
            EXPECT_FALSE(this->sim.link.isModemOpen());
            if (GetParam().link == LinkKind::Serial)
                return;   // the simulated adapter is gone for good
            this->sim.simulated().faults.dropAtTransferStep = -1;
            ASSERT_TRUE(this->sim.connect());
        } else if (this->seesModemBytes()) {
            EXPECT_TRUE(this->updateBytes().endsWith(QByteArray(1, nak)));
            if (c.howFar == std::string("before the first sector")) {
                // Building a std::string compares the contents, not the addresses. Rows without a
                // box therefore carry "" as boxText, never nullptr.
                const bool silent = c.boxText == std::string("TimeOut");
                // A loader that greeted has had its ACK before the NAK; a silent one gets the NAK
                // straight after the command.
                EXPECT_EQ(this->updateBytes(), QByteArray("UPDATE\r") + (silent ? QByteArray(1, nak) : beforeSectors));
            }
        }
        EXPECT_TRUE(this->modemAnswersOnTheTerminal());
    }
};

using UpdateAbortTest = UpdateAbort<FirmwareOnSocketFixture>;
using UpdateAbortOnClockTest = UpdateAbort<FirmwareOnClockFixture>;

Z7_TEST_P_REAL_AND_ON_CLOCK(UpdateAbortTest, UpdateAbortOnClockTest, EndsThroughTheEndPathAndShowsTheResult,
                            endsThroughTheEndPathAndShowsTheResult)

// Every case on both links, or those of the names given.
std::vector<AbortParam> abortParams(const std::vector<std::string> &names = {})
{
    std::vector<AbortParam> params;
    for (LinkKind link : {LinkKind::Lan, LinkKind::Serial}) {
        for (const AbortCase &c : abortCases) {
            // Must be built as abortName() builds it, for example "Lan_NakToSector3". A wanted
            // name that matches no case adds nothing and raises no error, so renaming a row means
            // changing the list given to the socket suite too.
            const std::string name = std::string(test::linkName(link)) + "_" + c.name;
            if (names.empty() || std::find(names.begin(), names.end(), name) != names.end())
                params.push_back({link, c});
        }
    }
    return params;
}

// GoogleTest takes only letters, digits and underscores here, and each name must be unique within
// its suite.
std::string abortName(const ::testing::TestParamInfo<AbortParam> &p)
{
    return std::string(test::linkName(p.param.link)) + "_" + p.param.abort.name;
}

INSTANTIATE_TEST_SUITE_P(Faults, UpdateAbortOnClockTest, ::testing::ValuesIn(abortParams()), abortName);
INSTANTIATE_TEST_SUITE_P(Faults, UpdateAbortTest,
                         ::testing::ValuesIn(abortParams({"Lan_LinkDroppedAtSector4", "Serial_NakToSector3"})), abortName);

// The loader waits only so long for the sector count while a date question
// is open; a No given later starts it again and goes on.
struct QuestionTimeCase
{
    const char *name;
    int loaderTimeoutMs;   // the simulated loader's silence time-out
    int patienceMs;        // how long the update trusts it to wait
    int boxOpenMs;         // how long the operator takes to answer No
};

void PrintTo(const QuestionTimeCase &c, std::ostream *out)
{
    *out << c.name;
}

class LoaderWhileAskingOnClockTest : public ::testing::TestWithParam<QuestionTimeCase>, public FirmwareOnClockFixture
{
protected:
    LoaderWhileAskingOnClockTest()
        : FirmwareOnClockFixture(LinkKind::Lan)
    {
    }
};

// Both rows have to end alike from different states. With 300 ms the loader has given up before
// the No comes at 700 ms; with 5000 ms it still waits at 400 ms, but the update's 200 ms of
// patience are over. In neither may the count go out before a new start.
TEST_P(LoaderWhileAskingOnClockTest, ALateNoStartsTheLoaderAgainAndNeverSendsTheCountIntoTheCommandLine)
{
    const QuestionTimeCase &c = GetParam();
    sim.simulated().setLine({.transferTimeoutMs = c.loaderTimeoutMs});
    sim.simulated().flash.date = QDate(2030, 1, 1);
    update.setLoaderPatienceMs(c.patienceMs);
    sim.dialogs.holdQuestions = true;
    const QByteArray image = firmwareImage(1000, imageDate);
    const QString file = writeImage(image);
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(update.startUpdate(file));
    ASSERT_TRUE(sim.runUntil([this] { return !sim.dialogs.heldQuestions.isEmpty(); }, test::ClockMs{30000}));
    // The condition never holds, so this only lets the time pass; the false it returns is
    // expected.
    sim.runUntil([] { return false; }, test::ClockMs{c.boxOpenMs});   // the box is open meanwhile
    sim.dialogs.answerHeld(false);
    ASSERT_TRUE(sim.runUntil([this] { return !update.isRunning(); }, test::ClockMs{30000}));

    expectEndedCleanly(file);
    EXPECT_EQ(sim.simulated().flashedImage(), zeroFilled(image, 256));
    // The first start and its ACK, the NAK that ends that loader, ESC CR for the prompt, then the
    // second start and its ACK. The count follows as ACK, high byte, low byte: 1000 bytes need
    // four sectors, hence 0004.
    const QByteArray restart = QByteArray("UPDATE\r") + ack + nak + "\x1b\r" + "UPDATE\r" + ack;
    EXPECT_EQ(updateBytes().left(restart.size() + 3), restart + ack + QByteArray::fromHex("0004"))
        << updateBytes().left(24).toHex().toStdString();
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("confirm")).size(), 1);
    expectResult(UpdateResult::Kind::Done);
    EXPECT_TRUE(modemAnswersOnTheTerminal());
}

INSTANTIATE_TEST_SUITE_P(Times, LoaderWhileAskingOnClockTest, ::testing::Values(
    QuestionTimeCase{"LoaderGaveUpAndSaidSo", 300, 4500, 700},
    QuestionTimeCase{"PatienceUsedUp", 5000, 200, 400}),
    [](const ::testing::TestParamInfo<QuestionTimeCase> &p) { return std::string(p.param.name); });

// On the serial side at 115200 baud, the date question answered 10 s after
// it was asked: the simulated loader has given up after 5 s meanwhile.
TEST(FirmwareSerialSide, ADateQuestionAnsweredTenSecondsLateFlashesTheImage)
{
    FirmwareOnSocketFixture f(LinkKind::Serial);
    // The waits below are sized for these defaults. If one changes, the test stops here and not at
    // a puzzling time-out later.
    ASSERT_EQ(f.sim.simulator.serialBaud(), 115200);
    ASSERT_EQ(f.sim.simulator.modem().line().transferTimeoutMs, 5000);
    f.sim.simulator.modem().flash.date = imageDate;   // the same day: the question is asked
    f.sim.dialogs.holdQuestions = true;
    const QByteArray image = firmwareImage(20 * 256 + 17, imageDate);
    const QString file = f.writeImage(image);
    ASSERT_TRUE(f.sim.connect());
    ASSERT_TRUE(f.update.startUpdate(file));
    ASSERT_TRUE(test::waitFor([&f] { return !f.sim.dialogs.heldQuestions.isEmpty(); }, 15000));
    QElapsedTimer asked;
    asked.start();
    // The loader's words while the question is open: the modem gave up waiting.
    QByteArray said;
    QObject::connect(f.sim.simulator.pty(), &sim::PtyLink::sent, [&said](const QByteArray &bytes) { said += bytes; });
    ASSERT_TRUE(test::waitFor([&said] { return said.contains("time-out, no update."); }, 8000));
    // Waits out the rest of the 10 s: if the loader's words came after 5 s, another 5 s remain.
    test::waitFor([] { return false; }, 10000 - asked.elapsed());
    f.sim.dialogs.answerHeld(false);
    ASSERT_TRUE(test::waitFor([&f] { return !f.update.isRunning(); }, 30000));

    EXPECT_EQ(f.sim.simulator.modem().flashedImage(), zeroFilled(image, 256));
    f.expectEndedCleanly(file);
    f.expectResult(UpdateResult::Kind::Done);
    EXPECT_EQ(f.sim.dialogs.texts(QStringLiteral("confirm")).size(), 1);
    EXPECT_TRUE(f.modemAnswersOnTheTerminal());
}

TEST(FirmwareSerialSide, AfterAnInterruptedTransferTheModemIsIdentifiedOnceTheLoaderHasTimedOut)
{
    FirmwareOnSocketFixture f(LinkKind::Serial);
    f.sim.simulator.modem().setLine({.transferTimeoutMs = 500});
    // Sixty sectors leave plenty still to send when the port is closed after the third.
    const QString file = f.writeImage(firmwareImage(60 * 256, imageDate));
    ASSERT_TRUE(f.sim.connect());
    ASSERT_TRUE(f.update.startUpdate(file));
    ASSERT_TRUE(test::waitFor([&f] { return f.update.sectorsDone() >= 3; }, 10000));
    f.sim.link.conModemClick();   // "con modem" closes the port mid-transfer
    ASSERT_TRUE(test::waitFor([&f] { return !f.update.isRunning(); }));
    f.expectEndedCleanly(file);
    EXPECT_TRUE(f.lastEvent().contains(QStringLiteral(": the link closed. "))) << f.lastEvent().toStdString();
    f.expectResult(UpdateResult::Kind::Failed);
    EXPECT_EQ(f.update.updateResult().outcome, UpdateOutcome::LinkError);
    EXPECT_TRUE(f.sim.simulator.modem().flashedImage().isEmpty());

    // Twice the 500 ms set above. Until the loader has given up, it would take the
    // identification's bytes for part of a sector.
    test::waitFor([] { return false; }, 1000);   // the loader's silence time-out passes
    EXPECT_EQ(test::detectModem(f.sim.modem), true);
    EXPECT_EQ(f.sim.modem.record().astrKvtTyp, "KR-330");
    EXPECT_TRUE(f.modemAnswersOnTheTerminal());
}

} // namespace
} // namespace z7
