/*
 * Pins down the small text helpers, mostly as input and expected output side by side. They cover
 * time stamps, two ways of making unprintable characters visible, searching and cutting lines,
 * reading integers, trimming, and the conversion between QString and the modem's bytes. The
 * helpers keep no state between calls as far as these tests use them, so the tests can run in any
 * order. The edge cases matter most here: too few separators, numbers just out of range,
 * characters outside Latin-1.
 */
#include "core/modemtext.h"
#include "core/textutil.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(NowStampText, TwoDigitPairsWithoutSeparators)
{
    EXPECT_EQ(nowStampText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), QStringLiteral("240305140709"));
    EXPECT_EQ(nowStampText(QDateTime(QDate(2025, 1, 1), QTime(9, 5, 3))), QStringLiteral("250101090503"));
    // Without an argument the text depends on the clock, so the length is what can be checked.
    EXPECT_EQ(nowStampText().size(), 12);
}

struct PrintableCase
{
    QString input;
    QString expected;
};

void PrintTo(const PrintableCase &c, std::ostream *out)
{
    *out << c.input.toStdString();
}

class PrintableTextTest : public ::testing::TestWithParam<PrintableCase>
{
};

TEST_P(PrintableTextTest, WritesUnprintableBytesInBrackets)
{
    EXPECT_EQ(printableText(GetParam().input), GetParam().expected);
}

// Codes below 32 and the tested ones from 0x80 up become [$XX] in upper-case hex, while 0x7f
// passes through. The dollar sign is escaped as well, so a "[$" in the output marks an escape and
// not text that happened to look like one.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintableTextTest,
    ::testing::Values(PrintableCase{QStringLiteral("OK\r"), QStringLiteral("OK[$0D]")},
                      PrintableCase{QStringLiteral("$5"), QStringLiteral("[$24]5")},
                      PrintableCase{QString::fromLatin1("\x1b" "a$b\x80"), QStringLiteral("[$1B]a[$24]b[$80]")},
                      PrintableCase{QString::fromLatin1("\x7f #%"), QString::fromLatin1("\x7f #%")},
                      PrintableCase{QString::fromLatin1("\xff\x1f"), QStringLiteral("[$FF][$1F]")},
                      PrintableCase{QString(), QString()}));

TEST(TextAfterSeparators, CutsAfterTheGivenNumberOfSeparators)
{
    EXPECT_EQ(textAfterSeparators(QStringLiteral("a b c d"), u' ', 2), QStringLiteral("c d"));
    EXPECT_EQ(textAfterSeparators(QStringLiteral("a b"), u' ', 2), QString());
    EXPECT_EQ(textAfterSeparators(QStringLiteral("a b c"), u' ', 5), QString());
    // Two neighbouring separators count as two, with an empty piece between them: cutting after
    // the second leaves "b".
    EXPECT_EQ(textAfterSeparators(QStringLiteral("a  b"), u' ', 2), QStringLiteral("b"));
    EXPECT_EQ(textAfterSeparators(QStringLiteral("a b"), u' ', 0), QStringLiteral("a b"));
    EXPECT_EQ(textAfterSeparators(QStringLiteral("Serial number: 12345"), u' ', 2), QStringLiteral("12345"));
}

TEST(IndexOfPrefix, FindsTheFirstLineWithTheExactPrefix)
{
    const QStringList lines{QStringLiteral("  indented"), QStringLiteral("cmd: #0:H"), QStringLiteral("Serial number: 1"),
                            QStringLiteral("cmd: #0:I")};
    EXPECT_EQ(indexOfPrefix(QStringLiteral("cmd: #0:"), lines), 1);
    EXPECT_EQ(indexOfPrefix(QStringLiteral("Serial"), lines), 2);
    EXPECT_EQ(indexOfPrefix(QStringLiteral("serial"), lines), -1);
    // A prefix made of spaces alone finds nothing, although the first line starts with it; "  ind"
    // below does find that line.
    EXPECT_EQ(indexOfPrefix(QStringLiteral("  "), lines), -1);
    EXPECT_EQ(indexOfPrefix(QStringLiteral("  indented and much longer"), lines), -1);
    EXPECT_EQ(indexOfPrefix(QStringLiteral("  ind"), lines), 0);
}

TEST(IsIntegerText, AcceptsSignedDecimal32BitOnly)
{
    EXPECT_TRUE(isIntegerText(QStringLiteral("5")));
    EXPECT_TRUE(isIntegerText(QStringLiteral("-2147483648")));
    EXPECT_TRUE(isIntegerText(QStringLiteral("+12")));
    // One above the largest 32-bit value, 2147483647; the smallest, -2147483648, is accepted
    // above.
    EXPECT_FALSE(isIntegerText(QStringLiteral("2147483648")));
    EXPECT_FALSE(isIntegerText(QStringLiteral("")));
    EXPECT_FALSE(isIntegerText(QStringLiteral("-")));
    EXPECT_FALSE(isIntegerText(QStringLiteral("1a")));
    EXPECT_FALSE(isIntegerText(QStringLiteral(" 1")));
}

TEST(ReplaceAllText, ReplacesEveryOccurrence)
{
    QByteArray text("A<cr>B<cr><cr>");
    replaceAllText("<cr>", "\r\n", text);
    EXPECT_EQ(text, QByteArray("A\r\nB\r\n\r\n"));
}

TEST(BitOf, TakesTheBitNumberModulo32)
{
    EXPECT_TRUE(bitOf(8, 3));
    EXPECT_FALSE(bitOf(8, 2));
    // 35 modulo 32 is 3, and 8 has bit 3 set.
    EXPECT_TRUE(bitOf(8, 35));
    EXPECT_TRUE(bitOf(0x80000000U, 31));
}

TEST(LeadingInteger, ReadsDigitsUpToTheFirstOther)
{
    EXPECT_EQ(leadingInteger(QStringLiteral("  -12abc")), -12);
    // No digits at the start gives 0, so a caller cannot tell this from a real 0.
    EXPECT_EQ(leadingInteger(QStringLiteral("a13")), 0);
    EXPECT_EQ(leadingInteger(QStringLiteral("300 max:5")), 300);
}

TEST(TrimControls, TrimsCodesUpTo32)
{
    EXPECT_EQ(trimControls(QStringLiteral("\r\n key \t\x01")), QStringLiteral("key"));
    // 0x7f is above 32 and therefore stays, while the space behind it goes.
    EXPECT_EQ(trimControls(QByteArray("\x1f x\x7f ")), QByteArray("x\x7f"));
}

TEST(EscapedForDisplay, ControlsAndDirectionMarksBecomeVisibleEscapes)
{
    const struct
    {
        QString input;
        QString shown;
    } cases[] = {
        {QStringLiteral("DL1ABC"), QStringLiteral("DL1ABC")},
        {QString::fromUtf8("Gr\u00fc\u00dfe \u041c\u0438\u0440"), QString::fromUtf8("Gr\u00fc\u00dfe \u041c\u0438\u0440")},
        {QString::fromLatin1("a\r\nb\x1b"), QStringLiteral("a\\x0d\\x0ab\\x1b")},
        {QString::fromLatin1("x\x7f\x85\x9fy"), QStringLiteral("x\\x7f\\x85\\x9fy")},
        {QString::fromUtf8("abc\u202edcba"), QStringLiteral("abc\\u202edcba")},
        {QString::fromUtf8("\u200b\u2066\ufeff"), QStringLiteral("\\u200b\\u2066\\ufeff")},
        {QStringLiteral("<a href=x>y</a>"), QStringLiteral("<a href=x>y</a>")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(escapedForDisplay(c.input), c.shown) << c.input.toStdString();
}

// What goes to the modem is one byte per character: a character without a
// Latin-1 byte is refused, never cut to its low 8 bits (U+010D would be CR).
TEST(ModemText, NoCharacterIsEverCutToItsLowByte)
{
    // One character for each of the 256 byte values; the round trip shows that Latin-1 text loses
    // nothing in either direction.
    QString latin1;
    for (int c = 0; c < 256; ++c)
        latin1 += QChar(c);
    ASSERT_TRUE(modemBytes(latin1).has_value());
    EXPECT_EQ(fromModem(*modemBytes(latin1)), latin1);
    EXPECT_EQ(toModem(latin1), *modemBytes(latin1));
    for (const QString &wide : {QStringLiteral("ok\u010DSAP"), QStringLiteral("\u011B"), QStringLiteral("\U0001F600")}) {
        EXPECT_FALSE(modemBytes(wide).has_value()) << wide.toStdString();
        EXPECT_FALSE(toModem(wide).contains('\r'));
    }
    // The two functions differ on a character without a byte: modemBytes gives no result for the
    // whole text, toModem puts a question mark in its place and keeps the rest.
    EXPECT_EQ(toModem(QStringLiteral("ok\u010DSAP")), QByteArray("ok?SAP"));
}

} // namespace
} // namespace z7
