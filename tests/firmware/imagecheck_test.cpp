/*
 * Checks how a firmware file is accepted: by the extension of its name, by being openable, and by
 * a real date in its packed stamp. PackedDate splits the four stamp bytes into day, month and
 * year, and toDate() gives a date only if the calendar has it. FirmwareImage::open() joins these
 * checks and returns a Check value, which errorText() turns into the message for the user. The
 * image files are made by imageBytes() in temporary folders, so that each case controls its size
 * and stamp.
 */
#include "firmware/imagecheck.h"
#include "firmware/packeddate.h"
#include "support/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// Day, month and year are the raw bit fields and may be impossible; only the date tells whether
// they form a real day.
struct StampCase
{
    const char *stampHex;   // the four bytes as they stand in a file
    int day, month, year;
    QDate date;             // invalid: not a real date
};

class PackedDateTest : public ::testing::TestWithParam<StampCase>
{
};

TEST_P(PackedDateTest, DecodesTheDateBitsAndOnlyRealDates)
{
    const StampCase &c = GetParam();
    const PackedDate stamp = PackedDate::fromBytes(QByteArray::fromHex(c.stampHex));
    EXPECT_EQ(stamp.day, c.day);
    EXPECT_EQ(stamp.month, c.month);
    EXPECT_EQ(stamp.year, c.year);
    const std::optional<QDate> date = stamp.toDate();
    EXPECT_EQ(date.has_value(), c.date.isValid());
    // The optional may be read only if it holds a value. When the two sides disagree, the
    // expectation above has already reported it.
    if (date && c.date.isValid()) {
        EXPECT_EQ(*date, c.date);
    }
}

// In 00005D58 the last two bytes form the word 0x585D, low byte first. Its lowest five bits give
// day 29, the next four month 2, and the top seven 44, counted from 1980: 29 February 2024.
// FFFFFFFF fills every field, hence month 15 and year 2107. Fewer than four bytes give day 0 and
// month 0, which is no date either.
INSTANTIATE_TEST_SUITE_P(Stamps, PackedDateTest, ::testing::Values(
    StampCase{"0000213A", 1, 1, 2009, QDate(2009, 1, 1)},
    StampCase{"BEEF213A", 1, 1, 2009, QDate(2009, 1, 1)},     // the time of day is ignored
    StampCase{"00002100", 1, 1, 1980, QDate(1980, 1, 1)},
    StampCase{"00009FFF", 31, 12, 2107, QDate(2107, 12, 31)},
    StampCase{"00005D58", 29, 2, 2024, QDate(2024, 2, 29)},
    StampCase{"00005D56", 29, 2, 2023, QDate()},              // no leap year
    StampCase{"00005E58", 30, 2, 2024, QDate()},
    StampCase{"0000A13B", 1, 13, 2009, QDate()},
    StampCase{"0000203A", 0, 1, 2009, QDate()},
    StampCase{"0000013A", 1, 0, 2009, QDate()},
    StampCase{"FFFFFFFF", 31, 15, 2107, QDate()},
    StampCase{"000021", 0, 0, 1980, QDate()}));                // too short

struct ExtensionCase
{
    const char *fileName;
    const char *expected;
    bool matches;
};

// Each case is a path, the extension of a model and whether they match. No file is needed, since
// only the name is looked at.
class ExtensionTest : public ::testing::TestWithParam<ExtensionCase>
{
};

TEST_P(ExtensionTest, ComparesTheLastExtensionOfTheNameWithoutCase)
{
    const ExtensionCase &c = GetParam();
    EXPECT_EQ(FirmwareImage::extensionMatches(QString::fromUtf8(c.fileName), c.expected), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Names, ExtensionTest, ::testing::Values(
    ExtensionCase{"/fw/KR330_216.kr3", ".kr3", true},
    ExtensionCase{"/fw/KR330_216.KR3", ".kr3", true},
    ExtensionCase{"/fw/image.Kr3", ".KR3", true},
    ExtensionCase{"/fw/image.tar.kr3", ".kr3", true},
    ExtensionCase{"/fw/Größe.kr3", ".kr3", true},
    ExtensionCase{"/fw/image.km6", ".kr3", false},
    ExtensionCase{"/fw/image.kr3.zip", ".kr3", false},
    ExtensionCase{"/fw/image.kr33", ".kr3", false},
    ExtensionCase{"/fw/image", ".kr3", false},
    ExtensionCase{"/fw.kr3/image", ".kr3", false},       // a dot in a folder name is no extension
    ExtensionCase{"", ".kr3", false},
    ExtensionCase{"/fw/image.", "", false}));            // a model without an extension takes nothing

// A file of `size` bytes (at least 16 unless `stampHex` is cut short) with
// every byte value in it and the stamp at bytes 12-15.
QByteArray imageBytes(int size, const char *stampHex)
{
    QByteArray bytes;
    // 31 is odd, so the pattern repeats only after 256 bytes, and from that size on each byte
    // value occurs.
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 31 + 7) & 0xFF));
    const QByteArray stamp = QByteArray::fromHex(stampHex);
    // The second condition cuts the stamp off at the end of the file: with 15 bytes only three of
    // its four bytes fit, and with 0 bytes none.
    for (qsizetype i = 0; i < stamp.size() && 12 + i < bytes.size(); ++i)
        bytes[12 + i] = stamp[i];
    return bytes;
}

// A negative size means that no file is written, which is different from size 0, an empty file.
struct OpenCase
{
    const char *name;
    const char *fileName;   // in the test folder; "" for a missing file
    int size;
    const char *stampHex;
    FirmwareImage::Check check;
    const char *errorStart;
};

class ImageOpenTest : public ::testing::TestWithParam<OpenCase>
{
protected:
    QTemporaryDir dir;
};

// After a refusal isOpen() must be false, and the message consists of the fixed text, a line break
// and the path. Success gives an empty message.
TEST_P(ImageOpenTest, RefusesWithTheRightBoxAndLeavesNothingOpen)
{
    const OpenCase &c = GetParam();
    const QString file = dir.filePath(QString::fromLatin1(c.fileName));
    if (c.size >= 0)
        test::writeFile(file, imageBytes(c.size, c.stampHex));
    FirmwareImage image;
    EXPECT_EQ(image.open(file, ".kr3"), c.check);
    EXPECT_EQ(image.isOpen(), c.check == FirmwareImage::Check::Ok);
    EXPECT_EQ(FirmwareImage::errorText(c.check, file),
              c.check == FirmwareImage::Check::Ok ? QString() : QString::fromLatin1(c.errorStart) + QStringLiteral("\n\r") + file);
    if (c.check != FirmwareImage::Check::Ok) {
        // Closed again: the same file can be chosen at once and gives the same answer.
        EXPECT_EQ(image.open(file, ".kr3"), c.check);
    }
}

// The stamp ends at byte 15, so 16 bytes are the smallest file that can pass, and 15 bytes count
// as an invalid stamp, not as a file that cannot be opened. Month13, Feb30 and DayZero have enough
// bytes but no real date.
INSTANTIATE_TEST_SUITE_P(Files, ImageOpenTest, ::testing::Values(
    OpenCase{"Good", "fw.kr3", 1000, "0000213A", FirmwareImage::Check::Ok, ""},
    OpenCase{"GoodUpperCase", "FW.KR3", 16, "0000213A", FirmwareImage::Check::Ok, ""},
    OpenCase{"WrongModel", "fw.km6", 1000, "0000213A", FirmwareImage::Check::WrongExtension, "No valid firmware file!"},
    OpenCase{"Missing", "missing.kr3", -1, "", FirmwareImage::Check::CannotOpen, "File not found!"},
    OpenCase{"Short", "short.kr3", 15, "0000213A", FirmwareImage::Check::InvalidTimeStamp, "File have invalid time stamp!"},
    OpenCase{"Empty", "empty.kr3", 0, "", FirmwareImage::Check::InvalidTimeStamp, "File have invalid time stamp!"},
    OpenCase{"Month13", "m13.kr3", 1000, "0000A13B", FirmwareImage::Check::InvalidTimeStamp, "File have invalid time stamp!"},
    OpenCase{"Feb30", "feb30.kr3", 1000, "00005E58", FirmwareImage::Check::InvalidTimeStamp, "File have invalid time stamp!"},
    OpenCase{"DayZero", "d0.kr3", 1000, "0000203A", FirmwareImage::Check::InvalidTimeStamp, "File have invalid time stamp!"}),
    [](const ::testing::TestParamInfo<OpenCase> &p) { return std::string(p.param.name); });

TEST(FirmwareImage, AnOpenedImageHasItsSizeDateAndStartPosition)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fw.kr3"));
    const QByteArray bytes = imageBytes(1000, "0000213A");
    test::writeFile(file, bytes);
    FirmwareImage image;
    ASSERT_EQ(image.open(file, ".KR3"), FirmwareImage::Check::Ok);
    EXPECT_EQ(image.size(), 1000);
    EXPECT_EQ(image.date(), QDate(2009, 1, 1));
    // open() has to read the stamp at bytes 12-15, so it must go back to the start; otherwise a
    // transfer would lack the beginning of the image.
    EXPECT_EQ(image.file().readAll(), bytes);   // from its first byte
}

// Opening takes the file exclusively, even against a second FirmwareImage in the same program,
// until close() gives it up. A folder passes the extension check by its name but cannot be opened
// as a file.
TEST(FirmwareImage, AFolderOrAnImageAnotherUpdateHoldsIsRefusedAsNotFound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.kr3")));
    FirmwareImage image;
    EXPECT_EQ(image.open(dir.filePath(QStringLiteral("folder.kr3")), ".kr3"), FirmwareImage::Check::CannotOpen);

    const QString file = dir.filePath(QStringLiteral("fw.kr3"));
    test::writeFile(file, imageBytes(64, "0000213A"));
    // The same object is used again after its failed attempt on the folder, so a refusal must not
    // leave it unusable.
    ASSERT_EQ(image.open(file, ".kr3"), FirmwareImage::Check::Ok);
    FirmwareImage second;
    EXPECT_EQ(second.open(file, ".kr3"), FirmwareImage::Check::CannotOpen);
    image.close();
    EXPECT_EQ(second.open(file, ".kr3"), FirmwareImage::Check::Ok);
}

} // namespace
} // namespace z7
