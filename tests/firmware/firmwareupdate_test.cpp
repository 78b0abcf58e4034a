/*
 * Runs whole firmware updates against a simulated modem and checks what reached its flash, which
 * bytes went out, and what the user saw. A test prepares the simulated modem and line, writes an
 * image file and starts the update, then compares the flashed image with the file padded by zeros
 * to full sectors. Modem, flash and dialog answers have to be set before the start, because the
 * update reads the flash information and asks its questions while it runs. Fixtures on the
 * hand-driven clock cover timing, dates and refusals; socket fixtures repeat selected bodies in
 * real time. The later tests cover updates that stop before the first sector, where the flash has
 * to stay untouched.
 */
#include "firmwarefixture.h"
#include "support/linkparams.h"
#include "support/simulatedline.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::ack;
using test::FirmwareOnClockFixture;
using test::FirmwareOnSocketFixture;
using test::firmwareImage;
using test::imageDate;
using test::LinkKind;
using test::zeroFilled;

// The update over both links: on the hand-driven clock, and over TCP for
// the whole image.
template <class Fixture>
class FirmwareUpdateOn : public ::testing::TestWithParam<LinkKind>, public Fixture
{
protected:
    // GetParam() is static and googletest sets the parameter before it builds the fixture, so the
    // link kind can already be passed to the base class here.
    FirmwareUpdateOn()
        : Fixture(GetParam())
    {
    }

    // The members come from a base that depends on the template parameter, so they need this-> to
    // be found at all. The same holds for the other templated fixture below.
    void theModemGetsTheWholeImageZeroFilled()
    {
        // 2660 bytes make ten full sectors and an eleventh with 100 image bytes, which leaves 156
        // bytes to be filled with zeros.
        const QByteArray image = firmwareImage(10 * 256 + 100, imageDate);
        const QString file = this->writeImage(image);
        ASSERT_TRUE(this->run(file));
        EXPECT_EQ(this->sim.simulated().flashedImage(), zeroFilled(image, 256));
        EXPECT_EQ(this->sim.dialogs.boxes.size(), 1);
        this->expectResult(UpdateResult::Kind::Done);
        const QStringList expected = {
            QStringLiteral("UPDATE: GO"), QStringLiteral("UPDATE: Update comand send..."),
            QStringLiteral("UPDATE: Update ACK send..."), QStringLiteral("UPDATE: Read flach info..."),
            QStringLiteral("UPDATE: Check date info..."), QStringLiteral("UPDATE: Initialize file transfer..."),
        };
        // Just the first six statuses are compared in order; the acknowledgements that follow are
        // counted on the next line.
        EXPECT_EQ(this->statuses.mid(0, expected.size()), expected);
        EXPECT_EQ(this->statuses.count(QStringLiteral("UPDATE: ACK file transfer...")), 12);   // the count and 11 sectors
        EXPECT_EQ(this->range, 11);
        EXPECT_EQ(this->progressTexts.last(), QStringLiteral("Byte 2660 of 2660 / Sector 11 of 11"));
        EXPECT_EQ(this->sim.modem.record().astrFlashChipTyp, "AT29C020");
        EXPECT_EQ(this->update.flashDate(), QDate(2024, 1, 15));
        const QString last = this->lastEvent();
        // The leading 0 belongs to the stored event of a finished update; the stopped and failed
        // updates further down expect a 1 there. The duration and speed vary between runs, so only
        // the text around them is compared.
        EXPECT_TRUE(last.startsWith(QStringLiteral("0FIRMWARE UPDATE: done: 2660 bytes in 11 sectors of 256 bytes written in ")))
            << last.toStdString();
        EXPECT_TRUE(last.endsWith(QStringLiteral(" bytes/s)"))) << last.toStdString();
        EXPECT_EQ(this->update.updateResult().outcome, UpdateOutcome::Done);
        // Counts image bytes and not the bytes sent: eleven sectors of 256 are 2816 bytes, but the
        // 156 zeros are left out of the result.
        EXPECT_EQ(this->update.updateResult().bytesDone, 2660);
        EXPECT_EQ(this->update.updateResult().sectorsDone, 11);
        EXPECT_EQ(this->pageLabel("lblUpdImage"), QStringLiteral("Image: 2660 bytes, dated ") + shortDateText(imageDate));
        EXPECT_EQ(this->pageLabel("lblUpdFlash"),
                  QStringLiteral("Flash: Atmel AT29C020 (maker 1F, device DA), 262144 bytes, dated ")
                      + shortDateText(QDate(2024, 1, 15)));
        this->expectEndedCleanly(file);
        EXPECT_TRUE(this->modemAnswersOnTheTerminal());
    }
};

using FirmwareUpdateTest = FirmwareUpdateOn<FirmwareOnSocketFixture>;
using FirmwareUpdateOnClockTest = FirmwareUpdateOn<FirmwareOnClockFixture>;

// One body serves both suites, and each suite needs its own instantiation below to get its link
// kinds.
Z7_TEST_P_REAL_AND_ON_CLOCK(FirmwareUpdateTest, FirmwareUpdateOnClockTest, TheModemGetsTheWholeImageZeroFilled,
                            theModemGetsTheWholeImageZeroFilled)

TEST_P(FirmwareUpdateOnClockTest, ASecondPressWhileItRunsIsRefusedAndSendsNothing)
{
    // Exactly 40 full sectors, so nothing is padded and the flash can be compared with the image
    // itself. The size also leaves plenty of transfer to go when the second press comes.
    const QByteArray image = firmwareImage(40 * 256, imageDate);
    const QString file = writeImage(image);
    ASSERT_TRUE(sim.connect());
    ASSERT_TRUE(update.startUpdate(file));
    // Waiting for two finished sectors puts the second press in the middle of the transfer and not
    // in the preparation before it.
    ASSERT_TRUE(sim.runUntil([this] { return update.sectorsDone() >= 2; }, test::ClockMs{5000}));
    // Taken right before the second press, with no clock step in between, so any difference could
    // come only from that call.
    const qint64 sent = sim.link.txBytes();
    EXPECT_FALSE(update.startUpdate(file));
    EXPECT_EQ(sim.link.txBytes(), sent);
    ASSERT_EQ(sim.dialogs.texts(QStringLiteral("info")).size(), 1);
    EXPECT_TRUE(sim.dialogs.texts(QStringLiteral("info"))[0].contains(QStringLiteral("FIRMWARE UPDATE")));
    // The refused press must not disturb the running update, which still has to finish and deliver
    // the full image.
    ASSERT_TRUE(sim.runUntil([this] { return !update.isRunning(); }, test::ClockMs{30000}));
    EXPECT_EQ(sim.simulated().flashedImage(), image);
    expectEndedCleanly(file);
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateTest, ::testing::Values(LinkKind::Lan), test::linkTestName);
// The clock suite covers the serial link as well, while the TCP suite above runs on Lan alone.
INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateOnClockTest, ::testing::Values(LinkKind::Lan, LinkKind::Serial),
                         test::linkTestName);

// The same on lines that answer late, in pieces, with status lines, at 115200
// baud: every line on the clock, the line with everything at once over TCP
// and the pseudo-terminal.
template <class Fixture>
class FirmwareOnLine : public ::testing::TestWithParam<test::SimulatedLineCase>, public Fixture
{
protected:
    using Ms = typename Fixture::Ms;

    FirmwareOnLine()
        : Fixture(GetParam().link)
    {
    }

    void theImageArrivesWhole()
    {
        // The line conditions are set before the run so that the entire update has to cope with
        // them, not just the transfer.
        test::putOnSimulatedLine(this->sim, GetParam().conditions.line);
        // 1537 bytes give seven sectors, the last with a single image byte and 255 zeros, so a
        // lost or doubled byte near the end would show.
        const QByteArray image = firmwareImage(6 * 256 + 1, imageDate);
        const QString file = this->writeImage(image);
        ASSERT_TRUE(this->run(file, Ms{60000}));
        // value(0) yields an empty box when the list is empty, so the failure message can be built
        // even if no box was shown.
        EXPECT_EQ(this->sim.dialogs.boxes.size(), 1) << this->sim.dialogs.boxes.value(0).text.toStdString();
        this->expectResult(UpdateResult::Kind::Done);
        EXPECT_EQ(this->sim.simulated().flashedImage(), zeroFilled(image, 256));
        this->expectEndedCleanly(file);
        EXPECT_TRUE(this->modemAnswersOnTheTerminal());
    }
};

using FirmwareSimulatedLineTest = FirmwareOnLine<FirmwareOnSocketFixture>;
using FirmwareSimulatedLineOnClockTest = FirmwareOnLine<FirmwareOnClockFixture>;

Z7_TEST_P_REAL_AND_ON_CLOCK(FirmwareSimulatedLineTest, FirmwareSimulatedLineOnClockTest, TheImageArrivesWhole,
                            theImageArrivesWhole)

INSTANTIATE_TEST_SUITE_P(Lines, FirmwareSimulatedLineOnClockTest, ::testing::ValuesIn(test::simulatedLineCases()),
                         test::simulatedLineCaseName);
INSTANTIATE_TEST_SUITE_P(Lines, FirmwareSimulatedLineTest,
                         ::testing::ValuesIn(test::simulatedLineCasesNamed("Everything")), test::simulatedLineCaseName);

// The exchange byte by byte, for the sector sizes of the chips.
struct ShapeCase
{
    const char *name;
    quint8 device;       // an Atmel device
    int sectorSize;
    int imageSize;
    // The sector count as it goes over the line: two bytes, high byte first, written in hex. 300
    // sectors are "012C".
    const char *countHex;
};

class TransferShapeOnClockTest : public ::testing::TestWithParam<ShapeCase>, public FirmwareOnClockFixture
{
protected:
    TransferShapeOnClockTest()
        : FirmwareOnClockFixture(LinkKind::Lan)
    {
    }
};

TEST_P(TransferShapeOnClockTest, AnnouncesTheSectorsAndZeroFillsOnlyTheLast)
{
    const ShapeCase &c = GetParam();
    // The device decides the sector size the update works with, so it must be in place before the
    // flash information is read.
    sim.simulated().flash.device = c.device;
    const QByteArray image = firmwareImage(c.imageSize, imageDate);
    const QString file = writeImage(image);
    ASSERT_TRUE(run(file));
    const QByteArray sectors = zeroFilled(image, c.sectorSize);
    // The full outgoing stream: the command, one ACK before the flash information is judged, a
    // second ACK to go on, the count, then the sectors with nothing between them. An update that
    // declines after reading the flash information sends NAK in place of the second ACK.
    EXPECT_EQ(updateBytes(), QByteArray("UPDATE\r") + ack + ack + QByteArray::fromHex(c.countHex) + sectors);
    EXPECT_EQ(sim.simulated().flashedImage(), sectors);
    // The final label shows the image size, without the zeros of the last sector, for both byte
    // figures.
    EXPECT_EQ(progressTexts.last(),
              FirmwareUpdate::progressText(c.imageSize, c.imageSize, sectors.size() / c.sectorSize, sectors.size() / c.sectorSize));
    expectEndedCleanly(file);
}

// The sizes sit around the sector borders. 1024 bytes on 256 must not gain a fifth, empty sector;
// 1025 on 512 needs a third one for a single byte, with 511 zeros. 300 sectors exceed 255, so the
// high byte of the count is not zero.
INSTANTIATE_TEST_SUITE_P(Chips, TransferShapeOnClockTest, ::testing::Values(
    ShapeCase{"ExactSectors", 0xDA, 256, 1024, "0004"},
    ShapeCase{"Image1000On256", 0xDA, 256, 1000, "0004"},     // 232 image bytes and 24 zeros in sector 4
    ShapeCase{"Image1000On128", 0x5D, 128, 1000, "0008"},
    ShapeCase{"OneByteOver", 0x5B, 512, 1025, "0003"},
    ShapeCase{"SixteenBytes", 0xA4, 256, 16, "0001"},
    ShapeCase{"ManySectors", 0xD5, 128, 300 * 128, "012C"}),
    [](const ::testing::TestParamInfo<ShapeCase> &p) { return std::string(p.param.name); });

TEST(FirmwareSerialSide, A64KiBSectorHasTheTimeToCrossTheLineBeforeItsAckIsDue)
{
    FirmwareOnSocketFixture f(LinkKind::Serial);   // 115200 baud: 5.7 s for one sector
    f.sim.simulated().flash.maker = 0x01;
    f.sim.simulated().flash.device = 0xA4;   // Am29F040, 65535-byte sectors
    // The 1000 bytes still go out as one full sector, 64535 of its bytes being zeros. At ten bits
    // per byte, 115200 baud carries 11520 bytes a second, hence the 5.7 s before an ACK can come.
    const QByteArray image = firmwareImage(1000, imageDate);
    const QString file = f.writeImage(image);
    ASSERT_TRUE(f.run(file));
    EXPECT_EQ(f.sim.dialogs.boxes.size(), 1) << f.sim.dialogs.boxes.value(0).text.toStdString();
    f.expectResult(UpdateResult::Kind::Done);
    EXPECT_EQ(f.sim.simulated().flashedImage(), zeroFilled(image, 65535));
    f.expectEndedCleanly(file);
}

TEST(FirmwareProgressOnClock, TheLabelCountsBytesAndSectorsAfterEachSector)
{
    test::FirmwareOnClockFixture f(LinkKind::Lan);
    f.sim.simulated().flash.device = 0xD5;   // 128-byte sectors
    const QString file = f.writeImage(firmwareImage(1000, imageDate));
    ASSERT_TRUE(f.run(file));
    // 1000 bytes on 128-byte sectors round up to 8, since seven sectors hold only 896.
    EXPECT_EQ(f.range, 8);
    ASSERT_EQ(f.progressTexts.size(), 9);   // each of 8 sectors, then the end
    // Index 2 is the third sector: 3 × 128 = 384.
    EXPECT_EQ(f.progressTexts[2], QStringLiteral("Byte 384 of 1000 / Sector 3 of 8"));
    // Eight sectors are 1024 bytes, but the label stops at the image size of 1000.
    EXPECT_EQ(f.progressTexts[7], QStringLiteral("Byte 1000 of 1000 / Sector 8 of 8"));
    // The second 8 belongs to the report at the end, which repeats the last position.
    EXPECT_EQ(f.positions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 8}));
}

struct QuestionCase
{
    const char *name;
    QDate flashDate;     // invalid: erased flash
    // Replies to the abort question, so true means yes, abort, and false lets the update go on.
    QList<bool> answers;
    QStringList questions;
    bool completes;
};

// Both questions are compared as whole strings, including the \n\r order, so a change of wording
// in the program has to be made here too.
const QString unknownStamp = QStringLiteral("Unknown flash time stamp!\n\rDo you want abort?");
const QString notNewer =
    QStringLiteral("Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?");

class DateQuestionOnClockTest : public ::testing::TestWithParam<QuestionCase>, public FirmwareOnClockFixture
{
protected:
    DateQuestionOnClockTest()
        : FirmwareOnClockFixture(LinkKind::Lan)
    {
    }
};

TEST_P(DateQuestionOnClockTest, AsksOnlyWhenTheImageIsNotNewerOrTheFlashDateUnknown)
{
    const QuestionCase &c = GetParam();
    // An invalid date in the case stands for erased flash, and then no date is set on the
    // simulated modem.
    sim.simulated().flash.erased = !c.flashDate.isValid();
    if (c.flashDate.isValid())
        sim.simulated().flash.date = c.flashDate;
    sim.dialogs.confirmAnswers = c.answers;
    const QByteArray image = firmwareImage(700, imageDate);
    const QString file = writeImage(image);
    // run() has to be true for the aborted cases as well, so it says nothing about success; the
    // checks below tell the two outcomes apart.
    ASSERT_TRUE(run(file));
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("confirm")), c.questions);
    EXPECT_EQ(sim.dialogs.boxes.size(), c.questions.size() + 1);   // and the result's
    expectResult(c.completes ? UpdateResult::Kind::Done : UpdateResult::Kind::Stopped);
    if (c.completes) {
        EXPECT_EQ(sim.simulated().flashedImage(), zeroFilled(image, 256));
        EXPECT_FALSE(statuses.contains(QStringLiteral("UPDATE: ABORT")));
    } else {
        EXPECT_TRUE(sim.simulated().flashedImage().isEmpty());
        // The abort ends the exchange with a NAK as the last byte sent, and the flash stays empty.
        EXPECT_TRUE(updateBytes().endsWith(QByteArray(1, test::nak)));
        EXPECT_FALSE(updateBytes().contains(QByteArray(1, ack) + ack));   // no sector count went out
        EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("1FIRMWARE UPDATE: stopped before the first sector: the operator")))
            << lastEvent().toStdString();
    }
    expectEndedCleanly(file);
}

// An equal date counts as not newer and leads to the question, just like a later one. FlashOlder
// gets no answers because no question may appear.
INSTANTIATE_TEST_SUITE_P(Dates, DateQuestionOnClockTest, ::testing::Values(
    QuestionCase{"FlashOlder", QDate(2025, 5, 31), {}, {}, true},
    QuestionCase{"SameDayNoGoesOn", imageDate, {false}, {notNewer}, true},
    QuestionCase{"SameDayYesAborts", imageDate, {true}, {notNewer}, false},
    QuestionCase{"FlashNewerNoGoesOn", QDate(2030, 1, 1), {false}, {notNewer}, true},
    QuestionCase{"FlashNewerYesAborts", QDate(2030, 1, 1), {true}, {notNewer}, false},
    QuestionCase{"ErasedNoGoesOn", QDate(), {false}, {unknownStamp}, true},   // the image is later than "never"
    QuestionCase{"ErasedYesAborts", QDate(), {true}, {unknownStamp}, false}),
    [](const ::testing::TestParamInfo<QuestionCase> &p) { return std::string(p.param.name); });

TEST(FirmwareGreetingOnClock, ALineEndThatFollowsTheLoaderTextLateIsNoPartOfTheFlashInformation)
{
    test::FirmwareOnClockFixture f(LinkKind::Lan);
    // After the gate: the loader's greeting leaves in two pieces, " exit." ending
    // the first, its CR LF coming two ticks later in front of the flash information.
    QObject::connect(&f.update.progress(), &JobProgress::statusChanged, [&f](const QString &status) {
        // The line changes only when the update reports its start, so connecting and everything
        // earlier run with the line as it was.
        if (status == QStringLiteral("UPDATE: GO"))
            f.sim.simulated().setLine({.chunkBytes = 60, .chunkPauseMs = 50});
    });
    const QByteArray image = firmwareImage(600, imageDate);
    const QString file = f.writeImage(image);
    ASSERT_TRUE(f.run(file));
    // The raw data must begin with maker 1F and device DA. A late CR LF taken as part of it would
    // push both out of their places.
    EXPECT_EQ(f.sim.modem.record().astrFlashRawData, QByteArray::fromHex("1FDA00002F58"));
    EXPECT_EQ(f.sim.simulated().flashedImage(), zeroFilled(image, 256));
    f.expectEndedCleanly(file);
}

// One reason to refuse an update before the loader starts, with the box and the outcome it should
// lead to.
struct RefusalCase
{
    const char *name;
    char modelLetter;
    const char *fileName;
    int imageSize;       // -1: no file
    const char *box;     // kind
    const char *text;    // before "\n\r" and the file name; the whole text for "Modem not detected!"
    UpdateOutcome outcome;
};

class RefusedBeforeStartOnClockTest : public ::testing::TestWithParam<RefusalCase>, public FirmwareOnClockFixture
{
protected:
    RefusedBeforeStartOnClockTest()
        : FirmwareOnClockFixture(LinkKind::Lan)
    {
    }
};

TEST_P(RefusedBeforeStartOnClockTest, ShowsWhyAndNeverStartsTheLoader)
{
    const RefusalCase &c = GetParam();
    sim.simulated().identity.modelLetter = c.modelLetter;
    // This path is used as it stands when the case has no file; otherwise writeImage supplies the
    // path.
    QString file = dir.filePath(QString::fromLatin1(c.fileName));
    if (c.imageSize >= 0)
        file = writeImage(firmwareImage(c.imageSize, imageDate), QString::fromLatin1(c.fileName));
    ASSERT_TRUE(sim.connect());
    // These refusals come while the job runs, so the start itself succeeds. Only a modem that is
    // already busy makes startUpdate return false.
    ASSERT_TRUE(update.startUpdate(file));
    ASSERT_TRUE(sim.runUntil([this] { return !update.isRunning(); }, test::ClockMs{10000}));
    // The file name is expected only for a modem with the KR330 letter. The 'Z' case fails at
    // detection, so its text stands alone.
    const QString expected = c.modelLetter == kr330Model().letter ? QString::fromLatin1(c.text) + QStringLiteral("\n\r") + file
                                                                  : QString::fromLatin1(c.text);
    EXPECT_EQ(sim.dialogs.texts(QString::fromLatin1(c.box)), QStringList{expected});
    EXPECT_EQ(sim.dialogs.boxes.size(), 1);   // the box is the result's
    // Not even the first status, "UPDATE: GO", may appear, because the refusal comes before the
    // loader is addressed.
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(update.updateResult().outcome, c.outcome);
    EXPECT_EQ(update.updateResult().kind(), UpdateResult::Kind::Failed);
    EXPECT_EQ(update.updateResult().meaning, QLatin1String(UpdateResult::flashUnchanged));
    EXPECT_EQ(pageLabel("lblUpdResult"), update.updateResult().text());
    EXPECT_TRUE(lastEvent().startsWith(QStringLiteral("1FIRMWARE UPDATE: failed before the loader started: ")))
        << lastEvent().toStdString();
    EXPECT_FALSE(update.isRunning());
    EXPECT_FALSE(sim.link.conversation().isBusy());
    EXPECT_TRUE(modemAnswersOnTheTerminal());
    // Looks at what the modem received, as proof from the other end that the update command never
    // left.
    EXPECT_FALSE(sim.side.received.contains("UPDATE"));
}

// The 12 bytes of NoStamp are too short for a time stamp, while the 16-byte image in the chip
// cases above is accepted.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedBeforeStartOnClockTest, ::testing::Values(
    RefusalCase{"NoModem", 'Z', "fw.kr3", 1000, "error", "Modem not detected!", UpdateOutcome::Refused},
    RefusalCase{"OtherModel", 'H', "fw.km6", 1000, "error", "No valid firmware file!", UpdateOutcome::FileError},
    RefusalCase{"NoFile", 'H', "gone.kr3", -1, "error", "File not found!", UpdateOutcome::FileError},
    RefusalCase{"NoStamp", 'H', "short.kr3", 12, "error", "File have invalid time stamp!", UpdateOutcome::FileError}),
    [](const ::testing::TestParamInfo<RefusalCase> &p) { return std::string(p.param.name); });

// The example of the field: 1 MiB for a 64 KiB part would be 8192 sectors.
TEST(FirmwareRefusalOnClock, AnImageLargerThanTheFlashIsRefusedBeforeTheSectorCount)
{
    test::FirmwareOnClockFixture f(LinkKind::Lan);
    f.sim.simulated().flash.device = 0x5D;   // AT29C512: 65535 bytes in 128-byte sectors
    const QString file = f.writeImage(firmwareImage(1024 * 1024, imageDate));
    ASSERT_TRUE(f.run(file));
    // The size can be judged only after the flash information has named the chip, so the command
    // and first ACK are already out. The NAK then takes the place of the second ACK, and no count
    // follows.
    EXPECT_EQ(f.updateBytes(), QByteArray("UPDATE\r") + ack + test::nak);
    EXPECT_TRUE(f.sim.simulated().flashedImage().isEmpty());
    EXPECT_TRUE(f.statuses.contains(QStringLiteral("UPDATE: ABORT")));
    EXPECT_FALSE(f.statuses.contains(QStringLiteral("UPDATE: Initialize file transfer...")));
    ASSERT_EQ(f.sim.dialogs.boxes.size(), 1);
    f.expectResult(UpdateResult::Kind::Failed);
    // The outcome tells why the update ended, while the kind groups it for display: Refused and
    // FileError both count as Failed.
    EXPECT_EQ(f.update.updateResult().outcome, UpdateOutcome::Refused);
    EXPECT_EQ(f.sim.dialogs.boxes[0].text,
              QStringLiteral("Firmware update failed!\n\rThe image of 1048576 bytes needs 8192 sectors of 128 bytes "
                             "(1048576 bytes), more than the 65535 bytes of the flash Atmel AT29C512 (before the first "
                             "sector).\n\rNothing was written into the modem's flash; its firmware is unchanged."));
    EXPECT_EQ(f.pageLabel("lblUpdImage"), QStringLiteral("Image: 1048576 bytes, dated ") + shortDateText(imageDate));
    EXPECT_EQ(f.pageLabel("lblUpdFlash"), QStringLiteral("Flash: Atmel AT29C512 (maker 1F, device 5D), 65535 bytes, dated ")
                                              + shortDateText(QDate(2024, 1, 15)));
    f.expectEndedCleanly(file);
    EXPECT_TRUE(f.modemAnswersOnTheTerminal());
}

TEST(FirmwareRefusalOnClock, AnotherJobHoldingTheModemRefusesTheUpdateBeforeAnyByte)
{
    test::FirmwareOnClockFixture f(LinkKind::Lan);
    const QString file = f.writeImage(firmwareImage(1000, imageDate));
    ASSERT_TRUE(f.sim.connect());
    // A session opened under another job's name holds the modem, as a parameter read in progress
    // would.
    ModemSession *other = f.sim.link.beginSession(QStringLiteral("READ PARAMETERS"));
    EXPECT_FALSE(f.update.startUpdate(file));
    // The refusal comes at once from startUpdate, without a clock step, and neither it nor the
    // connecting may have sent a byte.
    EXPECT_EQ(f.sim.link.txBytes(), 0);
    ASSERT_EQ(f.sim.dialogs.texts(QStringLiteral("info")).size(), 1);
    EXPECT_TRUE(f.sim.dialogs.texts(QStringLiteral("info"))[0].contains(QStringLiteral("READ PARAMETERS")));
    // The refused update must leave the other job in possession of the modem.
    EXPECT_EQ(f.sim.link.conversation().job(), QStringLiteral("READ PARAMETERS"));
    EXPECT_FALSE(f.update.isRunning());
    // The test began this session itself, so it also ends it before the fixture goes away.
    other->end();
}

} // namespace
} // namespace z7
