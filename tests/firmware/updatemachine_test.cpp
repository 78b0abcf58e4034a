// Every state of the firmware update on a scripted loader and a
// hand-driven clock: answers, silence, NAK, two bytes, garbage, a lost
// link, a second request, an image too large for the flash, the pace of
// the sectors and a question answered late.
#include "firmwarefixture.h"
#include "support/scriptedpeerlink.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::ack;
using test::firmwareImage;
using test::imageDate;
using test::nak;

// The first text answers "UPDATE", the second follows the silence time-out. The second ends with
// the command prompt, as the modem is back at its command line from then on.
const QByteArray loaderGreeting = "\r\nFirmware loader ready: ACK starts the update, NAK to exit.\r\n";
const QByteArray loaderGaveUp = "\r\nFirmware loader: time-out, no update.\r\ncmd: ";
const QByteArray flashOf2030 = QByteArray::fromHex("1FDA00002164");   // newer than the image: the date question

// The modem's loader: "UPDATE", ACK, the flash information, the sector
// count, one ACK per sector; NAK ends it, and so do 5 s without a byte, after
// which it says so and gives the prompt. `exchange` counts what it was sent
// since "UPDATE": 0 the command, 1 the ACK, 2 the count, 3.. the sectors.
struct Loader
{
    // The codes also decide the sector size the update works with, so a test that changes the chip
    // has to set sectorSize to match.
    QByteArray flashInfo = QByteArray::fromHex("1FDA00002F58");   // Atmel AT29C020, 15 January 2024
    QByteArray flashInfoOnRestart = {};   // what a second "UPDATE" reports, when set
    int sectorSize = 256;
    int ackDelayMs = 2;                   // from a sector's last byte to its ACK
    // The fault fields hold exchange numbers, and -1 switches them off. Sector n is exchange n +
    // 2, so nakAt = 5 refuses sector 3. Silence lasts from its exchange onwards; the other faults
    // strike at one exchange only.
    int silentFrom = -1;
    int dropAt = -1;
    int nakAt = -1;
    int twoAcksAt = -1;
    int lateSecondAckAt = -1;             // a second ACK 1 ms after the first
    QByteArray garbageAt = {};            // said instead of the answer at `garbageExchange`
    int garbageExchange = -1;
    // The loader's own limit. The update keeps a shorter one, defaultLoaderPatienceMs, and between
    // the two lies the time in which the update no longer trusts a loader that is in fact still
    // waiting.
    int patienceMs = 5000;
    // While this is false, bytes other than "UPDATE" CR are left to the command line.
    bool active = false;
    int starts = 0;
    int exchange = 0;
    // Gathers the bytes of the current exchange, since a write need not hold exactly one whole
    // message.
    QByteArray pending;
    int sectors = 0;
    // Whole sectors as they arrived, zero filling included. A sector that is then refused is in
    // here too, and a restart does not clear it.
    QByteArray flashed;
    QList<qint64> sectorTimes;            // when each sector was complete
};

class UpdateMachineTest : public ::testing::Test
{
protected:
    UpdateMachineTest()
    {
        // True means that the loader has dealt with the bytes; false leaves them to the peer's
        // ordinary answers.
        net.scripted.takeBytes = [this](const QByteArray &bytes) { return heard(bytes); };
        loaderTimer->setSingleShot(true);
        loaderTimer->onTimeout = [this] {
            // A NAK ends the loader without stopping the timer, so the time-out can still fire
            // afterwards. It must then say nothing.
            if (!loader.active)
                return;
            loader.active = false;
            net.scripted.say(loaderGaveUp);
        };
    }

    bool heard(const QByteArray &bytes)
    {
        // Looked for before anything else, so the command starts the loader afresh even while it
        // is active. It has to arrive as one write of its own. The greeting is the answer to
        // exchange 0 and moves the counter to 1, where the ACK is awaited.
        if (bytes == "UPDATE\r") {
            loader.active = true;
            loader.exchange = 0;
            loader.pending.clear();
            ++loader.starts;
            loaderTimer->start(loader.patienceMs);
            answer(loaderGreeting);
            return true;
        }
        if (!loader.active)
            return false;
        // Any byte starts the silence time again, also one that does not complete an exchange.
        loaderTimer->start(loader.patienceMs);
        loader.pending += bytes;
        // Before the sectors a leading NAK ends the loader whatever comes after it. Sector data
        // may begin with the same byte value, so from exchange 3 on the NAK counts only when it
        // stands alone in pending.
        const bool sectorsBegun = loader.exchange >= 3;
        if (loader.pending == QByteArray(1, nak) || (!sectorsBegun && loader.pending.startsWith(nak))) {
            // What follows the NAK goes to the command line.
            loader.active = false;
            // active and pending are both cleared before the rest is passed on, so anything that
            // hear() leads back here finds the loader already ended.
            const QByteArray rest = std::exchange(loader.pending, QByteArray()).mid(1);
            if (!rest.isEmpty())
                net.scripted.hear(rest);
            return true;
        }
        if (loader.exchange == 1 && loader.pending == QByteArray(1, ack)) {
            loader.pending.clear();
            const bool restarted = loader.starts > 1 && !loader.flashInfoOnRestart.isEmpty();
            answer(restarted ? loader.flashInfoOnRestart : loader.flashInfo);
        } else if (loader.exchange == 2 && loader.pending.size() >= 3) {
            // pending[0] is the ACK that introduces the count, then come the high and the low
            // byte: 00 0B gives 0 << 8 | 11 = 11 sectors. The casts keep bytes from 80 hex upwards
            // from turning negative where char is signed.
            loader.sectors = static_cast<quint8>(loader.pending[1]) << 8 | static_cast<quint8>(loader.pending[2]);
            loader.pending.clear();
            answer(QByteArray(1, ack));
        } else if (loader.exchange >= 3 && loader.pending.size() >= loader.sectorSize) {
            loader.flashed += loader.pending.left(loader.sectorSize);
            // Bytes beyond the sector stay in pending and count towards the next one.
            loader.pending.remove(0, loader.sectorSize);
            loader.sectorTimes.append(net.clock.nowMs());
            // Has to be read before answer(), which moves the exchange number on.
            const bool late = loader.exchange == loader.lateSecondAckAt;
            answer(QByteArray(loader.exchange == loader.twoAcksAt ? 2 : 1, loader.exchange == loader.nakAt ? nak : ack),
                   loader.ackDelayMs);
            if (late)
                net.scripted.say(QByteArray(1, ack), loader.ackDelayMs + 1);
        }
        return true;
    }

    // The loader's answer to the exchange that is now complete.
    void answer(const QByteArray &bytes, int delayMs = 5)
    {
        // The number is taken and moved on before any fault is looked at, so an answer that is
        // withheld still counts as an exchange. A drop goes before silence, and silence before
        // garbage.
        const int at = loader.exchange++;
        if (at == loader.dropAt) {
            net.peer->drop();
            return;
        }
        // The first test is needed because every exchange number is greater than the -1 that
        // stands for no silence.
        if (loader.silentFrom >= 0 && at >= loader.silentFrom)
            return;
        net.scripted.say(at == loader.garbageExchange ? loader.garbageAt : bytes, delayMs);
    }

    QString image(int size, const QDate &date = imageDate)
    {
        const QString file = dir.filePath(QStringLiteral("KR330_217.kr3"));
        test::writeFile(file, firmwareImage(size, date));
        return file;
    }
    bool run(const QString &file, test::ClockMs limit = test::ClockMs{120000})
    {
        // False stands for two things: the start was refused, or the update was still running when
        // the limit had passed on the simulated clock.
        if (!update.startUpdate(file))
            return false;
        return net.runUntil([this] { return !update.isRunning(); }, limit);
    }
    QByteArray afterCommand() const
    {
        const QByteArray written = net.written();
        // Searches for the first command, seven characters with its CR. After a restart the second
        // "UPDATE" is therefore part of what is returned; without any command the result is empty.
        const qsizetype at = written.indexOf("UPDATE\r");
        return at < 0 ? QByteArray() : written.mid(at + 7);
    }
    QString lastEvent() const { return net.messages().isEmpty() ? QString() : net.messages().last(); }

    // How the update ended, alike in the last box and the last event line.
    void expectResult(UpdateOutcome outcome)
    {
        const UpdateResult &result = update.updateResult();
        EXPECT_EQ(result.outcome, outcome);
        // ASSERT leaves only this helper; the calling test goes on after it.
        ASSERT_FALSE(net.dialogs.boxes.isEmpty());
        EXPECT_EQ(net.dialogs.boxes.last().text, result.text(QStringLiteral("\n\r")));
        // A stop by the operator is shown as information, like success; only the Failed kind gets
        // an error box.
        EXPECT_EQ(net.dialogs.boxes.last().kind, result.kind() == UpdateResult::Kind::Failed ? QStringLiteral("error")
                                                                                              : QStringLiteral("info"));
        if (outcome != UpdateOutcome::Done) {
            EXPECT_TRUE(lastEvent().endsWith(result.meaning)) << lastEvent().toStdString();
            // One sector done is enough for the flash to be called incomplete. With none done it
            // must be called unchanged.
            EXPECT_EQ(result.meaning, QLatin1String(result.sectorsDone > 0 ? UpdateResult::incompleteFlash
                                                                           : UpdateResult::flashUnchanged));
        }
    }

    QTemporaryDir dir;
    test::ScriptedPeerLink net;
    Loader loader;
    // Made from net's clock, so it has to stay declared after net. Members are built in this order
    // and destroyed in reverse, which ends the timer before its clock.
    std::unique_ptr<ClockTimer> loaderTimer = net.clock.createTimer();
    ModemIdentifier &identifier = net.modem.identifier();
    FirmwareUpdate &update = net.modem.firmware();
};

TEST_F(UpdateMachineTest, TheImageGoesOutSectorBySectorZeroFilled)
{
    // 2660 bytes fill ten sectors and 100 bytes of an eleventh, which goes out with 156 zeros. The
    // loader so gets 2816 bytes, while the messages speak of the image's 2660.
    const QString file = image(10 * 256 + 100);
    ASSERT_TRUE(run(file));
    EXPECT_EQ(loader.sectors, 11);
    EXPECT_EQ(loader.flashed, test::zeroFilled(firmwareImage(10 * 256 + 100, imageDate), 256));
    // The first ACK starts the update and the second introduces the count, 000B for 11.
    EXPECT_EQ(afterCommand().left(4), QByteArray(1, ack) + ack + QByteArray::fromHex("000B"));
    EXPECT_EQ(net.dialogs.boxes.size(), 1);
    expectResult(UpdateOutcome::Done);
    EXPECT_TRUE(update.updateResult().details.startsWith(QStringLiteral("2660 bytes in 11 sectors of 256 bytes written in ")));
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("0FIRMWARE UPDATE: done: 2660 bytes in 11 sectors of 256 bytes written in ")))
        << lastEvent().toStdString();
    EXPECT_EQ(update.progress().status(), QStringLiteral("UPDATE: END"));
    EXPECT_FALSE(net.link.conversation().isBusy());
    EXPECT_FALSE(update.imageOpen());
}

struct UpdateCase
{
    const char *name;
    std::function<void(Loader &)> fault;
    const char *infoBox;     // "" for none (before the result's box)
    bool nakSent;            // the abort path told the loader
    const char *reason;      // why it ended, in the event line and the result
    UpdateOutcome outcome;
};

void PrintTo(const UpdateCase &c, std::ostream *out)
{
    *out << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one UpdateMachineTest already has.
class UpdateFaultTest : public UpdateMachineTest, public ::testing::WithParamInterface<UpdateCase>
{
};

TEST_P(UpdateFaultTest, EndsThroughTheEndPathWithTheFailedResult)
{
    const UpdateCase &c = GetParam();
    c.fault(loader);
    ASSERT_TRUE(run(image(10 * 256)));
    // The result of a failure is an error box, so the info texts hold nothing but the case's own
    // box.
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")), *c.infoBox ? QStringList{QString::fromLatin1(c.infoBox)} : QStringList{});
    EXPECT_EQ(net.dialogs.boxes.size(), *c.infoBox ? 2 : 1);
    // After a lost link the last byte sent must not be a NAK, since the end path has no loader
    // left to tell.
    EXPECT_EQ(afterCommand().endsWith(nak), c.nakSent) << afterCommand().toHex().toStdString();
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("1FIRMWARE UPDATE: failed "))) << lastEvent().toStdString();
    EXPECT_TRUE(lastEvent().contains(QStringLiteral(": ") + QString::fromLatin1(c.reason) + QStringLiteral(". ")))
        << lastEvent().toStdString();
    expectResult(c.outcome);
    EXPECT_EQ(update.updateResult().kind(), UpdateResult::Kind::Failed);
    EXPECT_TRUE(update.updateResult().details.startsWith(test::capitalised(QString::fromLatin1(c.reason)) + QStringLiteral(" (")))
        << update.updateResult().details.toStdString();
    EXPECT_EQ(update.progress().status(), QStringLiteral("UPDATE: END"));
    EXPECT_FALSE(net.link.conversation().isBusy());
    EXPECT_FALSE(update.imageOpen());
}

// The faults are given as exchanges and the reasons as sectors, two lower: silentFrom = 6 is
// sector 4, twoAcksAt = 3 is sector 1. In ASecondAckWithinTheGuard the second ACK comes 3 ms after
// sector 2 and not 2 ms, and must still be reported as one answer, 06 06. Garbage is quoted in
// full, seven bytes for CR LF "cmd: ".
const UpdateCase updateCases[] = {
    {"SilentAfterUpdate", [](Loader &l) { l.silentFrom = 0; }, "TimeOut", true, "no answer to the update command",
     UpdateOutcome::TimedOut},
    {"NoFlashInformation", [](Loader &l) { l.silentFrom = 1; }, "TimeOut", true, "no flash information from the modem",
     UpdateOutcome::TimedOut},
    {"NoAckToTheCount", [](Loader &l) { l.silentFrom = 2; }, "TimeOut", true, "no ACK to the sector count",
     UpdateOutcome::TimedOut},
    {"NoAckToSector4", [](Loader &l) { l.silentFrom = 6; }, "TimeOut", true, "no ACK to sector 4", UpdateOutcome::TimedOut},
    {"NakToSector3", [](Loader &l) { l.nakAt = 5; }, "", true, "the modem answered 15 to sector 3", UpdateOutcome::Failed},
    {"TwoAcksToSector1", [](Loader &l) { l.twoAcksAt = 3; }, "", true, "the modem answered 06 06 to sector 1",
     UpdateOutcome::Failed},
    {"ASecondAckWithinTheGuard", [](Loader &l) { l.lateSecondAckAt = 4; }, "", true,
     "the modem answered 06 06 to sector 2", UpdateOutcome::Failed},
    {"GarbageForTheCount", [](Loader &l) { l.garbageExchange = 2; l.garbageAt = "\r\ncmd: "; }, "", true,
     "the modem answered 0D 0A 63 6D 64 3A 20 to the sector count", UpdateOutcome::Failed},
    {"UnknownChip", [](Loader &l) { l.flashInfo = QByteArray::fromHex("02DA00002F58"); }, "", true,
     "the flash chip is unknown", UpdateOutcome::Refused},
    {"LinkLostAtTheCount", [](Loader &l) { l.dropAt = 2; }, "", false, "the link closed", UpdateOutcome::LinkError},
    {"LinkLostAtSector4", [](Loader &l) { l.dropAt = 6; }, "", false, "the link closed", UpdateOutcome::LinkError},
};

INSTANTIATE_TEST_SUITE_P(Faults, UpdateFaultTest, ::testing::ValuesIn(updateCases),
                         [](const ::testing::TestParamInfo<UpdateCase> &p) { return std::string(p.param.name); });

TEST_F(UpdateMachineTest, ASecondPressIsRefusedBeforeItSendsAnything)
{
    const QString file = image(40 * 256);
    ASSERT_TRUE(update.startUpdate(file));
    // Two sectors done puts the second press in the middle of the transfer.
    ASSERT_TRUE(net.runUntil([this] { return update.sectorsDone() >= 2; }));
    const QByteArray before = net.written();
    EXPECT_FALSE(update.startUpdate(file));
    EXPECT_EQ(net.written(), before);
    // Read while the first update is still running. Its result is an info box as well and would be
    // in this list later.
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")),
              QStringList{QStringLiteral("The modem is busy (FIRMWARE UPDATE).\n\rPlease try again when it has finished.")});
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    // 40 * 256 bytes fill their sectors exactly, so the image can be compared without zero
    // filling.
    EXPECT_EQ(loader.flashed, firmwareImage(40 * 256, imageDate));
}

TEST_F(UpdateMachineTest, AStopSendsNakAndSaysHowFarItGot)
{
    ASSERT_TRUE(update.startUpdate(image(40 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return update.sectorsDone() >= 5; }));
    net.modem.stopJob(QStringLiteral("the program closes"));
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }, test::ClockMs{1000}));
    EXPECT_TRUE(afterCommand().endsWith(nak));
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("1FIRMWARE UPDATE: stopped after "))) << lastEvent().toStdString();
    EXPECT_TRUE(lastEvent().contains(QStringLiteral("sector 5 of 40"))) << lastEvent().toStdString();
    EXPECT_TRUE(lastEvent().contains(QStringLiteral(": the program closes. ")));
    expectResult(UpdateOutcome::Stopped);
    EXPECT_EQ(update.updateResult().kind(), UpdateResult::Kind::Stopped);
    // The stop takes effect with the fifth sector done; a sixth must not be counted any more.
    EXPECT_EQ(update.updateResult().sectorsDone, 5);
}

// An image is refused before its sector count goes out when its sectors
// would not fit the flash: the loader is told with NAK, nothing is written.
struct FlashSizeCase
{
    const char *name;
    const char *flashInfo;
    // The loader cuts its input by this size, so it has to be the one that the update derives from
    // flashInfo.
    int sectorSize;
    int imageSize;
    bool refused;
};

class FlashSizeTest : public UpdateMachineTest, public ::testing::WithParamInterface<FlashSizeCase>
{
};

TEST_P(FlashSizeTest, ImagesLargerThanTheFlashAreRefusedBeforeTheCount)
{
    const FlashSizeCase &c = GetParam();
    loader.flashInfo = QByteArray::fromHex(c.flashInfo);
    loader.sectorSize = c.sectorSize;
    ASSERT_TRUE(run(image(c.imageSize)));
    if (!c.refused) {
        EXPECT_EQ(loader.flashed, test::zeroFilled(firmwareImage(c.imageSize, imageDate), c.sectorSize));
        expectResult(UpdateOutcome::Done);
        return;
    }
    EXPECT_EQ(afterCommand(), QByteArray(1, ack) + nak);   // no count, no sector
    EXPECT_TRUE(loader.flashed.isEmpty());
    expectResult(UpdateOutcome::Refused);
    // Rounds up to whole sectors: 262145 bytes give (262145 + 255) / 256 = 1025 sectors, and those
    // take 262400 bytes. The refusal compares this rounded size, not the image's own.
    const qint64 sectors = (c.imageSize + c.sectorSize - 1) / c.sectorSize;
    const QString why = QStringLiteral("the image of %1 bytes needs %2 sectors of %3 bytes (%4 bytes), more than the ")
                            .arg(c.imageSize)
                            .arg(sectors)
                            .arg(c.sectorSize)
                            .arg(sectors * c.sectorSize);
    EXPECT_TRUE(update.updateResult().details.startsWith(test::capitalised(why))) << update.updateResult().details.toStdString();
    EXPECT_TRUE(lastEvent().contains(why)) << lastEvent().toStdString();
}

// The rows sit on both sides of each limit. For the AT29C020, 262144 bytes are exactly 1024
// sectors and pass, and one byte more is refused. For the Am29F040, 8 * 65535 = 524280 bytes pass,
// while 524288 need a ninth sector and so 589815 bytes.
INSTANTIATE_TEST_SUITE_P(Chips, FlashSizeTest, ::testing::Values(
    FlashSizeCase{"At29c020Full", "1FDA00002F58", 256, 262144, false},
    FlashSizeCase{"At29c020OneByteOver", "1FDA00002F58", 256, 262145, true},
    FlashSizeCase{"At29c020OneMiB", "1FDA00002F58", 256, 1024 * 1024, true},
    FlashSizeCase{"At29c512FullButOneSector", "1F5D00002F58", 128, 511 * 128, false},
    FlashSizeCase{"At29c512SixtyFourKiB", "1F5D00002F58", 128, 65536, true},   // 512 sectors: one byte over its 65535
    FlashSizeCase{"Am29f040EightSectors", "01A400002F58", 65535, 8 * 65535, false},
    FlashSizeCase{"Am29f040HalfAMiB", "01A400002F58", 65535, 524288, true}),   // nine 65535-byte sectors
    [](const ::testing::TestParamInfo<FlashSizeCase> &p) { return std::string(p.param.name); });

TEST_F(UpdateMachineTest, TheImageAndTheFlashAreToldBeforeTheFirstSector)
{
    QStringList infoAtTheCount;
    // The change of the maximum marks the moment at which the number of sectors is known. If it
    // changed more than once, the last reading would be the one compared.
    QObject::connect(&update.progress(), &JobProgress::maximumChanged, [&](int) {
        infoAtTheCount = {update.imageInfo(), update.flashInfo()};
    });
    ASSERT_TRUE(run(image(3 * 256 + 1)));
    // 3 * 256 + 1 = 769. The parentheses round the list keep the macro from taking the commas
    // inside the braces for its own.
    EXPECT_EQ(infoAtTheCount, (QStringList{QStringLiteral("Image: 769 bytes, dated ") + shortDateText(imageDate),
                                           QStringLiteral("Flash: Atmel AT29C020 (maker 1F, device DA), 262144 bytes, dated ")
                                               + shortDateText(QDate(2024, 1, 15))}));
    EXPECT_TRUE(net.messages().contains(
        QStringLiteral("0FIRMWARE UPDATE: flash Atmel AT29C020 (maker 1F, device DA), 262144 bytes in 256-byte sectors, "
                       "time stamp %1 (1F DA 00 00 2F 58)")
            .arg(shortDateText(QDate(2024, 1, 15)))))
        << net.messages().join(u'\n').toStdString();
}

// The next sector goes out once its predecessor's ACK has come and the line
// has stayed quiet for the guard time, not on the next tick.
TEST_F(UpdateMachineTest, EachSectorFollowsTheAckOfTheOneBeforeAfterTheGuard)
{
    loader.ackDelayMs = 3;
    ASSERT_TRUE(run(image(20 * 256)));
    ASSERT_EQ(loader.sectorTimes.size(), 20);
    // The equality is exact because sending a sector takes no time on this clock. Waiting for a
    // tick would show as a longer gap.
    for (qsizetype i = 1; i < loader.sectorTimes.size(); ++i)
        EXPECT_EQ(loader.sectorTimes[i] - loader.sectorTimes[i - 1], loader.ackDelayMs + FirmwareUpdate::ackGuardMs) << i;
    expectResult(UpdateOutcome::Done);
}

// The date question stays open while the session ticks on; a No given
// within the loader's patience goes on with the transfer.
TEST_F(UpdateMachineTest, ADateQuestionAnsweredInTimeGoesOn)
{
    loader.flashInfo = QByteArray::fromHex("1FDA0000FF7F");   // the flash is newer than the image
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    const QByteArray sent = net.written();
    // Two seconds are within the loader's patience and the update's own, so one start of the
    // loader has to be enough.
    net.advance(2000);
    EXPECT_EQ(net.written(), sent);   // nothing goes to the loader while the operator thinks
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_EQ(loader.flashed, firmwareImage(3 * 256, imageDate));
    EXPECT_EQ(loader.starts, 1);
    expectResult(UpdateOutcome::Done);
}

// A No given later than the loader waits: the loader is ended (NAK), the
// prompt awaited (ESC CR), the loader started again and the update goes
// on for the same flash without asking again. The sector count only ever
// goes to a loader that has just acknowledged its start.
struct LateAnswerCase
{
    const char *name;
    int answerAfterMs;    // from the question
    // Checked before the answer is given, so that a row cannot pass in another state than the one
    // it names.
    bool loaderGaveUp;    // it said so before the answer
};

class LateAnswerTest : public UpdateMachineTest, public ::testing::WithParamInterface<LateAnswerCase>
{
};

TEST_P(LateAnswerTest, StartsTheLoaderAgainAndFlashes)
{
    const LateAnswerCase &c = GetParam();
    loader.flashInfo = flashOf2030;
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("confirm")),
              QStringList{QStringLiteral("Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?")});
    net.advance(c.answerAfterMs);
    EXPECT_EQ(loader.active, !c.loaderGaveUp);
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));

    EXPECT_EQ(loader.flashed, firmwareImage(3 * 256, imageDate));
    EXPECT_EQ(loader.starts, 2);
    // ACK and NAK belong to the first loader, ESC CR asks for the prompt, then come the second
    // start and its ACK. That makes 12 bytes; the three after them are the count, ACK 00 03.
    const QByteArray restart = QByteArray(1, ack) + nak + "\x1b\r" + "UPDATE\r" + ack;
    EXPECT_EQ(afterCommand().left(restart.size() + 3), restart + ack + QByteArray::fromHex("0003"))
        << afterCommand().left(20).toHex().toStdString();
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("confirm")).size(), 1);   // asked once
    EXPECT_EQ(net.messages().filter(QStringLiteral("; the modem's loader is started again")).size(), 1)
        << net.messages().join(u'\n').toStdString();
    expectResult(UpdateOutcome::Done);
}

// The first row answers while the loader is still active, so the NAK really ends it. In the other
// two it has given up after 5 s and the NAK reaches the command line. The hour passes on the
// simulated clock only.
INSTANTIATE_TEST_SUITE_P(Times, LateAnswerTest, ::testing::Values(
    LateAnswerCase{"PastOurPatienceLoaderStillWaits", FirmwareUpdate::defaultLoaderPatienceMs + 100, false},
    LateAnswerCase{"AfterTenSeconds", 10000, true},
    LateAnswerCase{"AfterAnHour", 3600 * 1000, true}),
    [](const ::testing::TestParamInfo<LateAnswerCase> &p) { return std::string(p.param.name); });

TEST_F(UpdateMachineTest, ALateAnswerForAFlashThatChangedMeanwhileSendsNothing)
{
    loader.flashInfo = flashOf2030;
    // The No was given for a flash with the codes ending in 21 64. The second start reports 2F 58,
    // which that answer does not cover, so the update has to end with NAK before the count. It
    // ends as Failed, since the operator did not stop it.
    loader.flashInfoOnRestart = QByteArray::fromHex("1FDA00002F58");
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    net.advance(10000);
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_EQ(loader.starts, 2);
    // Still at its initial 0: no count has reached the loader.
    EXPECT_EQ(loader.sectors, 0);
    EXPECT_TRUE(loader.flashed.isEmpty());
    EXPECT_TRUE(afterCommand().endsWith(QByteArray("UPDATE\r") + ack + nak)) << afterCommand().toHex().toStdString();
    expectResult(UpdateOutcome::Failed);
    EXPECT_TRUE(update.updateResult().details.startsWith(QStringLiteral(
        "The flash information changed after the date question (1F DA 00 00 21 64 then, 1F DA 00 00 2F 58 now)")))
        << update.updateResult().details.toStdString();
}

TEST_F(UpdateMachineTest, ALateAbortEndsWithoutStartingTheLoaderAgain)
{
    loader.flashInfo = flashOf2030;
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    net.advance(10000);
    net.dialogs.answerHeld(true);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_EQ(loader.starts, 1);
    // The NAK goes out although the loader gave up 5 s earlier. An abort needs no loader, so
    // neither ESC CR nor a new "UPDATE" may follow.
    EXPECT_EQ(afterCommand(), QByteArray(1, ack) + nak);
    expectResult(UpdateOutcome::Stopped);
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral(
        "1FIRMWARE UPDATE: stopped before the first sector: the operator stopped it at the flash date question. ")))
        << lastEvent().toStdString();
}

TEST_F(UpdateMachineTest, NoPromptAfterALateAnswerTimesOut)
{
    loader.flashInfo = flashOf2030;
    net.dialogs.holdQuestions = true;
    ASSERT_TRUE(update.startUpdate(image(3 * 256)));
    ASSERT_TRUE(net.runUntil([this] { return !net.dialogs.heldQuestions.isEmpty(); }));
    net.advance(10000);
    // Set only now, when the loader has given up, so that the ESC CR stays unanswered. heard() is
    // still in place and would greet an "UPDATE", so starts staying at 1 shows that none was sent.
    net.scripted.answer = [](const QByteArray &) { return std::nullopt; };   // the command line keeps silent
    net.dialogs.answerHeld(false);
    ASSERT_TRUE(net.runUntil([this] { return !update.isRunning(); }));
    EXPECT_EQ(loader.starts, 1);
    EXPECT_TRUE(loader.flashed.isEmpty());
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")), QStringList{QStringLiteral("TimeOut")});
    expectResult(UpdateOutcome::TimedOut);
    EXPECT_TRUE(update.updateResult().details.startsWith(QStringLiteral("No prompt from the modem after its loader was ended")));
}

} // namespace
} // namespace z7
