/*
 * Checks the functions behind the firmware list and its download: wording of sizes, merging of two
 * lists, picking of entries by type letter, refusal of unsuitable names, web addresses and the
 * speed figure. The lines that catalogueLines joins have the form from which firmwareEntries and
 * modemEntries pick their names. The tests call the functions directly, without a server or a
 * modem, and pass times in as plain numbers.
 */
#include "firmware/catalogue.h"
#include "firmware/httpdownload.h"
#include "firmware/sizetext.h"

#include <gtest/gtest.h>

#include <limits>

namespace z7 {
namespace {

struct SizeCase
{
    qint64 bytes;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SizeCase.
void PrintTo(const SizeCase &c, std::ostream *out)
{
    *out << c.bytes;
}

class SizeTextTest : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(SizeTextTest, NamesTheUnitWithTwoDecimals)
{
    EXPECT_EQ(sizeText(GetParam().bytes, QLocale::c()), QLatin1String(GetParam().text));
}

constexpr qint64 KiB = 1024;
// The unit is chosen before rounding: one byte less than a MiB is 1023.999 KiB and shows as
// 1024.00 KiB. PiB is the last unit, so 2^63 - 1 bytes come out as 8192.00 PiB. In the TiB case
// the division by 2 comes after the products, which keeps the half.
INSTANTIATE_TEST_SUITE_P(
    Units, SizeTextTest,
    ::testing::Values(SizeCase{-1, "Unbekannt (-1)"}, SizeCase{0, "0 Byte"}, SizeCase{1000, "1000 Byte"},
                      SizeCase{1023, "1023 Byte"}, SizeCase{1024, "1.00 KiB"}, SizeCase{1536, "1.50 KiB"},
                      SizeCase{100000, "97.66 KiB"}, SizeCase{KiB * KiB - 1, "1024.00 KiB"},
                      SizeCase{KiB * KiB, "1.00 MiB"}, SizeCase{KiB * KiB * KiB, "1.00 GiB"},
                      SizeCase{KiB * KiB * KiB * KiB * 3 / 2, "1.50 TiB"}, SizeCase{KiB * KiB * KiB * KiB * KiB, "1.00 PiB"},
                      SizeCase{KiB * KiB * KiB * KiB * KiB * 2048, "2048.00 PiB"},
                      SizeCase{std::numeric_limits<qint64>::max(), "8192.00 PiB"}));

TEST(SizeText, UsesTheUsersDecimalSeparatorWithoutGrouping)
{
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(sizeText(1536, german), QStringLiteral("1,50 KiB"));
    EXPECT_EQ(sizeText(KiB * KiB - 1, german), QStringLiteral("1024,00 KiB"));
    EXPECT_EQ(sizeText(1000, german), QStringLiteral("1000 Byte"));
}

TEST(Catalogue, JoinsBothListsSortedRegardlessOfCase)
{
    // The texts mix the line ends CR LF, LF and a lone CR. The first text has none at its end, yet
    // its last entry must not run into the first one of the second text.
    const QStringList lines = catalogueLines("H1:a:b.zip\r\nf1:x:one.zip\nI1:c:d.zip", "H9:e:f.zip\rF2:y:two.ZIP\r\n");
    EXPECT_EQ(lines, (QStringList{"f1:x:one.zip", "F2:y:two.ZIP", "H1:a:b.zip", "H9:e:f.zip", "I1:c:d.zip"}));
    // A test list repeating a released entry shows it twice.
    EXPECT_EQ(catalogueLines("H1:a:b.zip\r\n", "H1:a:b.zip\r\n"), (QStringList{"H1:a:b.zip", "H1:a:b.zip"}));
    EXPECT_TRUE(catalogueLines("", "").isEmpty());
}

TEST(Catalogue, KeepsTheEntriesOfTheTypeLetter)
{
    // Case counts for the type letter, so f3 is dropped, but not for the ending .zip, which is
    // removed once. The name follows the second colon: F5:a:b:c.zip gives b:c. With one colon it
    // follows that one, and with none the whole line is taken.
    const QStringList lines{"F1:x:one.zip", "F2:y:two.ZIP", "f3:z:lower.zip", "H1:x:other.zip", "", "F",
                            "F4:only-one-colon.Zip", "Fno-colon", "F5:a:b:c.zip", "F6:a:name.zip.zip"};
    EXPECT_EQ(firmwareEntries(lines, 'F'),
              (QStringList{"one", "two", "F", "only-one-colon", "Fno-colon", "b:c", "name.zip"}));
    EXPECT_EQ(firmwareEntries(lines, 'H'), QStringList{"other"});
    // Before any identification the letter matches no line.
    EXPECT_TRUE(firmwareEntries(lines, 0).isEmpty());
    EXPECT_TRUE(firmwareEntries(lines, 'X').isEmpty());
}

TEST(Catalogue, OnlyPlainNamesAreUsedAsFileNames)
{
    // A colon marks a drive letter only in second place, and two dots are refused only as a whole
    // segment.
    for (const char *plain : {"kr330_v216", "name with blanks", "x.y", "ab:c", "..x", "x.."})
        EXPECT_TRUE(plainNameProblem(QLatin1String(plain)).isEmpty()) << plain;
    // Where several reasons fit, the rows fix which one is reported: c:/evil is a drive letter
    // before it is a folder, and ../evil a ".." segment before it is a folder.
    const std::pair<const char *, const char *> refused[] = {
        {"", "an empty name"},
        {"/etc/passwd", "an absolute name"},
        {"C:evil", "a drive letter"},
        {"c:/evil", "a drive letter"},
        {"a:b", "a drive letter"},
        {"sub\\evil", "a backslash"},
        {"..", "a \"..\" segment"},
        {"../evil", "a \"..\" segment"},
        {"a/../../b", "a \"..\" segment"},
        {"sub/evil", "a folder in the name"},
        {".", "no file name"},
        {"a\nb", "a control character"},
    };
    for (const auto &[name, reason] : refused)
        EXPECT_EQ(plainNameProblem(QString::fromLatin1(name)), QLatin1String(reason)) << name;
    // Names that would show as something else than they are.
    EXPECT_EQ(plainNameProblem(QStringLiteral("a\u0085b")), QStringLiteral("a control character"));
    // U+202E turns round the text after it, so this name would show as fw3rk.piz.
    EXPECT_EQ(plainNameProblem(QStringLiteral("fw\u202Ezip.kr3")), QStringLiteral("an invisible or direction character"));
    EXPECT_EQ(plainNameProblem(QStringLiteral("\u200Bkr330")), QStringLiteral("an invisible or direction character"));
    EXPECT_TRUE(plainNameProblem(QStringLiteral("Firmware für KR-330")).isEmpty());
}

TEST(Catalogue, TheListHasALimitAndNamesItsRefusalsOnce)
{
    QStringList lines;
    for (int i = 0; i < 1200; ++i)
        lines.append(QStringLiteral("H1:x:e%1.zip").arg(i));
    lines += {"H1:x:../up.zip", "H1:x:sub/x.zip", "H1:x:a\u202Eb.zip", "F1:x:other.zip"};
    // Of the 1200 good names the first 1000 are kept and the other 200 counted. The three bad
    // names come after the limit is reached and still count as refused; the F1 line counts
    // nowhere.
    const ModemEntries chosen = modemEntries(lines, 'H', 1000);
    ASSERT_EQ(chosen.entries.size(), 1000);
    EXPECT_EQ(chosen.entries.front(), QStringLiteral("e0"));
    EXPECT_EQ(chosen.entries.back(), QStringLiteral("e999"));
    EXPECT_EQ(chosen.overLimit, 200);
    EXPECT_EQ(chosen.refusedCount, 3);
    EXPECT_EQ(chosen.refused, (QStringList{"\"../up\": a \"..\" segment", "\"sub/x\": a folder in the name",
                                           "\"a\\u202eb\": an invisible or direction character"}));
}

TEST(Catalogue, ListsInBriefNameTheFirstFewAndCountTheRest)
{
    const QString separator = QStringLiteral("; ");
    EXPECT_EQ(listedInBrief({}, 0, separator), QString());
    EXPECT_EQ(listedInBrief({"a", "b"}, 2, separator), QStringLiteral("a; b"));
    EXPECT_EQ(listedInBrief({"a", "b", "c", "d", "e"}, 200000, separator), QStringLiteral("a; b; c; d; e; and 199995 more"));
    EXPECT_EQ(listedInBrief({"a", "b", "c", "d", "e", "f"}, 6, QStringLiteral("\n\r")),
              QStringLiteral("a\n\rb\n\rc\n\rd\n\re\n\rand 1 more"));
}

TEST(Catalogue, ServerAddressComesFromTheSetting)
{
    EXPECT_EQ(firmwareServerUrl(QStringLiteral(" http://127.0.0.1:8080/ ")), QUrl(QStringLiteral("http://127.0.0.1:8080")));
    EXPECT_EQ(firmwareServerUrl(QStringLiteral("https://host/mirror//")), QUrl(QStringLiteral("https://host/mirror")));
    for (const char *bad : {"", "127.0.0.1:8080", "ftp://host", "http://", "file:///tmp", "not a url"})
        EXPECT_FALSE(firmwareServerUrl(QLatin1String(bad)).isValid()) << bad;

    const QUrl base(QStringLiteral("http://127.0.0.1:8080/mirror"));
    EXPECT_EQ(firmwareResourceUrl(base, QLatin1String(catalogueVersionsPath)).toString(),
              QStringLiteral("http://127.0.0.1:8080/mirror/download/firmware/versions"));
    // Unencoded, # would begin a fragment and ? a query, and the server would be asked for another
    // file.
    EXPECT_EQ(firmwareFileUrl(base, QStringLiteral("a b#c?.zip")).toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:8080/mirror/download/firmware/a%20b%23c%3F.zip"));
}

TEST(SpeedMeter, BytesPerMillisecondSinceTheLastValue)
{
    SpeedMeter meter;
    meter.begin(1000);
    // 40960 bytes in 10 ms are 4096 bytes per millisecond, which equals KB/s at 1000 bytes per KB.
    EXPECT_EQ(meter.work(40960, 1010, QLocale::c()), QStringLiteral("4096.00 KB/s"));
    EXPECT_EQ(meter.work(50000, 1010, QLocale::c()), std::nullopt);   // no time has passed
    // The call without elapsed time left the stored value alone: 60000 - 40960 = 19040 bytes in 20
    // ms give 952.
    EXPECT_EQ(meter.work(60000, 1030, QLocale::c()), QStringLiteral("952.00 KB/s"));
    meter.begin(2000);   // a new request counts from 0
    EXPECT_EQ(meter.work(3, 2004, QLocale(QLocale::German)), QStringLiteral("0,75 KB/s"));
}

} // namespace
} // namespace z7
