/*
 * Feeds hex-coded answers to decodeFlashInfo() and compares the resulting TModemData fields and
 * flash date with a table, one FlashCase per run. An answer starts with the maker and device
 * codes, and bytes 2-5 carry the packed stamp, so chip and date can be unknown independently of
 * each other. The other tests cover the chip table, the rounding in sectorsFor(), and the texts
 * and waits of FirmwareUpdate.
 */
#include "firmware/firmwareupdate.h"
#include "firmware/flashinfo.h"
#include "firmware/packeddate.h"

#include <gtest/gtest.h>

#include <limits>

namespace z7 {
namespace {

const QDate before(2001, 2, 3);   // what tdtFlash held before the decode

struct FlashCase
{
    const char *name;
    const char *answerHex;
    const char *chipName;
    const char *chipType;
    int sectorSize;
    int flashSize;
    const char *stampText;   // nullptr: the flash date in the short date format
    QDate flashDate;         // tdtFlash afterwards
};

class DecodeFlashInfoTest : public ::testing::TestWithParam<FlashCase>
{
};

TEST_P(DecodeFlashInfoTest, FillsTheFlashFields)
{
    const FlashCase &c = GetParam();
    TModemData data;
    // Leftovers in two fields: an answer that names no known chip must overwrite them with
    // "unknown" and 0, or the values of an earlier read would pass for new ones.
    data.astrFlashChipTyp = "left from before";
    data.intFlashSectSize = 99;
    // Handed over by reference. A real date replaces it, while an answer without one must leave it
    // at 3 February 2001.
    QDate tdtFlash = before;
    const QByteArray answer = QByteArray::fromHex(c.answerHex);
    decodeFlashInfo(answer, data, tdtFlash);
    EXPECT_EQ(data.astrFlashChipName, c.chipName);
    EXPECT_EQ(data.astrFlashChipTyp, c.chipType);
    EXPECT_EQ(data.intFlashSectSize, c.sectorSize);
    EXPECT_EQ(data.intFlashSize, c.flashSize);
    // Below six bytes the stamp is incomplete and a fixed text takes the place of the answer. From
    // six bytes on the answer is kept whole, including the two bytes after the stamp in
    // LongerAnswer.
    EXPECT_EQ(data.astrFlashRawData, answer.size() < 6 ? QByteArray("INVALID RAW DATA!") : answer);
    EXPECT_EQ(tdtFlash, c.flashDate);
    const QByteArray stamp = c.stampText ? QByteArray(c.stampText) : shortDateText(c.flashDate).toLatin1();
    EXPECT_EQ(data.astrFlashTimeStamp, stamp);
}

// The stamp 0000213A holds the date word 0x3A21, low byte first: day 1, month 1, year 1980 + 29.
// A13B gives month 13 and 5E58 gives 30 February, so both keep the old date. Device code DA is
// known under maker 1F but not under 01, so the pair decides. An unknown chip does not stop the
// date from being decoded.
INSTANTIATE_TEST_SUITE_P(Answers, DecodeFlashInfoTest, ::testing::Values(
    FlashCase{"AT29C020", "1FDA0000213A", "Atmel", "AT29C020", 256, 262144, nullptr, QDate(2009, 1, 1)},
    FlashCase{"Am29F040", "01A4BEEF2F58", "AMD", "Am29F040", 65535, 524288, nullptr, QDate(2024, 1, 15)},
    FlashCase{"AT29C512", "1F5D0000213A", "Atmel", "AT29C512", 128, 65535, nullptr, QDate(2009, 1, 1)},
    FlashCase{"AT29C010", "1FD50000213A", "Atmel", "AT29C010", 128, 131072, nullptr, QDate(2009, 1, 1)},
    FlashCase{"AT29C040", "1F5B0000213A", "Atmel", "AT29C040", 512, 524288, nullptr, QDate(2009, 1, 1)},
    FlashCase{"AT29C040A", "1FA40000213A", "Atmel", "AT29C040A", 256, 524288, nullptr, QDate(2009, 1, 1)},
    FlashCase{"LongerAnswer", "1FDA0000213A0D0A", "Atmel", "AT29C020", 256, 262144, nullptr, QDate(2009, 1, 1)},
    FlashCase{"ErasedFlash", "1FDAFFFFFFFF", "Atmel", "AT29C020", 256, 262144,
              "unknown (ivalid time stamp, flash error)", before},
    FlashCase{"ZeroStamp", "1FDA00000000", "Atmel", "AT29C020", 256, 262144, "unknown (ivalid time stamp)", before},
    FlashCase{"Month13", "1FDA0000A13B", "Atmel", "AT29C020", 256, 262144, "unknown (ivalid time stamp)", before},
    FlashCase{"Feb30", "1FDA00005E58", "Atmel", "AT29C020", 256, 262144, "unknown (ivalid time stamp)", before},
    FlashCase{"AmdOtherDevice", "01DA0000213A", "AMD", "unknown", 0, 0, nullptr, QDate(2009, 1, 1)},
    FlashCase{"AtmelUnknownDevice", "1F110000213A", "Atmel", "unknown", 0, 0, nullptr, QDate(2009, 1, 1)},
    FlashCase{"UnknownMaker", "02DA0000213A", "unknown", "unknown", 0, 0, nullptr, QDate(2009, 1, 1)},
    FlashCase{"FiveBytes", "1FDA000021", "unknown", "unknown", 0, 0, "unknown", before},
    FlashCase{"Nothing", "", "unknown", "unknown", 0, 0, "unknown", before}),
    [](const ::testing::TestParamInfo<FlashCase> &p) { return std::string(p.param.name); });

TEST(FlashChips, EveryChipHasItsOwnCodesAndAUsableSectorSize)
{
    for (const FlashChip &chip : flashChips()) {
        // A sector size of 0 would make sectorsFor() count 0 sectors for a file with content, as
        // in its case {1000, 0, 0}.
        EXPECT_GT(chip.sectorSize, 0) << chip.type;
        EXPECT_LE(chip.sectorSize, 65535) << chip.type;
        // Each chip meets itself once in the inner loop, so 1 means that no second entry has the
        // same pair of codes.
        int same = 0;
        for (const FlashChip &other : flashChips())
            same += other.maker == chip.maker && other.device == chip.device;
        EXPECT_EQ(same, 1) << chip.type;
    }
    EXPECT_STREQ(flashMakerName(0x01), "AMD");
    EXPECT_STREQ(flashMakerName(0x1F), "Atmel");
    // nullptr marks a maker code without a name, so a caller has to check before it makes a string
    // of the result.
    EXPECT_EQ(flashMakerName(0x02), nullptr);
}

struct SectorCase
{
    qint64 size;
    qint32 sectorSize;
    qint64 sectors;
};

class SectorCountTest : public ::testing::TestWithParam<SectorCase>
{
};

TEST_P(SectorCountTest, RoundsUpAndNeverDividesByZero)
{
    const SectorCase &c = GetParam();
    EXPECT_EQ(sectorsFor(c.size, c.sectorSize), c.sectors);
}

// 524288 bytes fill eight sectors of 65535 and leave 8 bytes over, hence 9. The last case leaves a
// remainder at the largest qint64, where adding sectorSize - 1 before the division would overflow.
INSTANTIATE_TEST_SUITE_P(Sizes, SectorCountTest, ::testing::Values(
    SectorCase{1000, 256, 4}, SectorCase{1024, 256, 4}, SectorCase{1025, 256, 5}, SectorCase{1000, 128, 8},
    SectorCase{1, 512, 1}, SectorCase{524288, 65535, 9}, SectorCase{65535, 65535, 1}, SectorCase{1000, 0, 0},
    SectorCase{0, 256, 0}, SectorCase{std::numeric_limits<qint64>::max(), 32512, 283691315109953}));

TEST(FirmwareUpdateTexts, StatusProgressAndTheSectorWait)
{
    const std::pair<TStateFirmUpd, const char *> states[] = {
        {sufGo, "UPDATE: GO"},
        {sufUpdCmd, "UPDATE: Update comand send..."},
        {sufUpdAckTx, "UPDATE: Update ACK send..."},
        {sufReadFlashInfo, "UPDATE: Read flach info..."},
        {sufChkDate, "UPDATE: Check date info..."},
        {sufIniFileTrans, "UPDATE: Initialize file transfer..."},
        {sufAckFileTrans, "UPDATE: ACK file transfer..."},
        {sufAbort, "UPDATE: ABORT"},
        {sufEnd, "UPDATE: END"},
    };
    for (const auto &[state, text] : states)
        EXPECT_EQ(FirmwareUpdate::statusText(state), QString::fromLatin1(text));
    EXPECT_EQ(FirmwareUpdate::progressText(384, 1000, 3, 8), QStringLiteral("Byte 384 of 1000 / Sector 3 of 8"));
    // 50 ticks, plus the time a sector needs on a 115200-baud line.
    EXPECT_EQ(FirmwareUpdate::sectorWaitTicks(128), 50);
    // For 128 and 256 bytes the line time does not add one whole tick; for 65535 bytes it adds
    // 227.
    EXPECT_EQ(FirmwareUpdate::sectorWaitTicks(256), 50);
    EXPECT_EQ(FirmwareUpdate::sectorWaitTicks(65535), 50 + 227);
}

} // namespace
} // namespace z7
