/*
 * Checks how a symbol's number from 1 to 94 maps to its code character and names, how a table and
 * code character pick a cell to draw, and how a short text value such as "a30 5" is split, rebuilt
 * and typed in. The number ties the groups together: parsing yields it, composing writes it, and
 * the code and name lookups take it. The tests share no state and can run in any order; the parse
 * cases run as one body over a table of values.
 */
#include "symbols/aprssymbol.h"

#include <gtest/gtest.h>

namespace z7 {

// GoogleTest finds this by argument-dependent lookup, so it has to stay outside the unnamed
// namespace below, or failures would print raw bytes. Absent optionals print as "none", which
// keeps a missing number apart from number 0.
void PrintTo(const SymbolValue &value, std::ostream *out)
{
    *out << (value.alternate ? "alternate" : "primary") << " number "
         << (value.number ? std::to_string(*value.number) : std::string("none")) << " table "
         << (value.table ? QString(*value.table).toStdString() : std::string("none"));
}

namespace {

TEST(SymbolCodes, NumbersRunFromExclamationMarkToTilde)
{
    // The code is the number plus 0x20: 13 gives 0x2D, the hyphen, and 94 gives 0x7E, the tilde.
    EXPECT_EQ(symbolCode(1), QChar(u'!'));
    EXPECT_EQ(symbolCode(13), QChar(u'-'));
    EXPECT_EQ(symbolCode(30), QChar(u'>'));
    EXPECT_EQ(symbolCode(94), QChar(u'~'));
    EXPECT_TRUE(symbolCode(0).isNull());
    EXPECT_TRUE(symbolCode(95).isNull());
    EXPECT_EQ(symbolNumber(QChar(u'-')), 13);
    // Zero is the answer for a character without a symbol, tried on both neighbours of the range
    // (0x20 and 0x7F) and beyond ASCII.
    EXPECT_EQ(symbolNumber(QChar(u' ')), 0);
    EXPECT_EQ(symbolNumber(QChar(0x7F)), 0);
    EXPECT_EQ(symbolNumber(QChar(0xE4)), 0);
}

TEST(SymbolNames, TheListHoldsBothTablesByNumber)
{
    EXPECT_EQ(symbolNameLines().size(), 96);
    EXPECT_EQ(symbolNames(1).primary, QStringLiteral("Police, Sheriff"));
    EXPECT_EQ(symbolNames(1).alternate, QStringLiteral("Emergency"));
    EXPECT_EQ(symbolNames(13).primary, QStringLiteral("House QTH (VHF)"));
    EXPECT_EQ(symbolNames(13).alternate, QStringLiteral("House QTH (HF)"));
    EXPECT_EQ(symbolNames(65).alternate, QStringLiteral("(A=ARRL, R=RACES etc)"));
    EXPECT_EQ(symbolNames(89).primary, QStringLiteral("Yagi at QTH"));
    // The first four numbers are valid but unnamed; 0 and 95 lie just outside the range and must
    // give empty names too.
    for (int number : {2, 9, 90, 94, 0, 95}) {
        EXPECT_TRUE(symbolNames(number).primary.isEmpty()) << number;
        EXPECT_TRUE(symbolNames(number).alternate.isEmpty()) << number;
    }
    EXPECT_EQ(symbolNames(5).alternate, QString());
    EXPECT_EQ(symbolNames(36).primary, QString());
}

TEST(SymbolCell, OverlaysOnlyOnTheSymbolsThatTakeThem)
{
    using S = SymbolCell;
    EXPECT_EQ(symbolCell(u'/', u'-'), (S{S::Primary, u'-', QChar()}));
    EXPECT_EQ(symbolCell(u'\\', u'-'), (S{S::Alternate, u'-', QChar()}));
    // A digit or capital letter as the table selects the alternate sheet and is itself the
    // overlay.
    EXPECT_EQ(symbolCell(u'5', u'>'), (S{S::Alternate, u'>', u'5'}));
    EXPECT_EQ(symbolCell(u'Z', u'v'), (S{S::Alternate, u'v', u'Z'}));
    // Symbol 1 takes no overlay: the primary "~" stands in.
    EXPECT_EQ(symbolCell(u'5', u'!'), (S{S::Primary, u'~', QChar()}));
    // A lower-case letter is no table here, although parsing turns "x" into "X" beforehand.
    for (QChar table : {QChar(u'*'), QChar(u'a'), QChar(u' '), QChar()})
        EXPECT_EQ(symbolCell(table, u'>').sheet, S::None) << int(table.unicode());
    EXPECT_EQ(symbolCell(u'/', u' ').sheet, S::None);
    QString overlaid;
    // The numbers rise with the character codes, so the expected string must be in ASCII order.
    for (int number = 1; number <= symbolCount; ++number) {
        if (takesOverlay(symbolCode(number)))
            overlaid += symbolCode(number);
    }
    EXPECT_EQ(overlaid, QStringLiteral("#&0>AW^_acinsuv"));
}

// An unshowable value still has exact parsed fields, so both are stated for each case.
struct ParseCase
{
    const char *value;
    SymbolValue parsed;
    bool showable;
};

class SymbolValueParse : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(SymbolValueParse, TakesTheValueApart)
{
    const ParseCase &c = GetParam();
    const SymbolValue parsed = parseSymbolValue(QLatin1String(c.value));
    EXPECT_EQ(parsed, c.parsed) << c.value;
    EXPECT_EQ(parsed.isShowable(), c.showable) << c.value;
}

// A lone "a" leaves the number absent, while "abc" yields 0 because text follows the prefix. Too
// many digits stop at 2147483647 instead of wrapping round to a number that might be showable.
INSTANTIATE_TEST_SUITE_P(
    Values, SymbolValueParse,
    ::testing::Values(ParseCase{"13", {false, 13, std::nullopt}, true}, ParseCase{"a13", {true, 13, std::nullopt}, true},
                      ParseCase{"A13", {true, 13, std::nullopt}, true}, ParseCase{"a30 5", {true, 30, u'5'}, true},
                      ParseCase{"a30 x", {true, 30, u'X'}, true}, ParseCase{"a13 \\", {true, 13, u'\\'}, true},
                      ParseCase{"13 /", {false, 13, u'/'}, true}, ParseCase{"94", {false, 94, std::nullopt}, true},
                      // What the page cannot show.
                      ParseCase{"a99", {true, 99, std::nullopt}, false}, ParseCase{"0", {false, 0, std::nullopt}, false},
                      ParseCase{"abc", {true, 0, std::nullopt}, false}, ParseCase{"a13 *", {true, 13, u'*'}, false},
                      ParseCase{"a30  5", {true, 30, u' '}, false}, ParseCase{" 13", {false, std::nullopt, u' '}, false},
                      ParseCase{"99999999999", {false, 2147483647, std::nullopt}, false},
                      // Nothing to show: the page keeps its symbol.
                      ParseCase{"", {false, std::nullopt, std::nullopt}, false},
                      ParseCase{"a", {true, std::nullopt, std::nullopt}, false}));

TEST(SymbolValueCompose, WritesTheTableOnlyForTheAlternateTable)
{
    EXPECT_EQ(composeSymbolValue(false, 13, u'\\'), QStringLiteral("13"));
    EXPECT_EQ(composeSymbolValue(false, 13, u'5'), QStringLiteral("13"));
    EXPECT_EQ(composeSymbolValue(true, 13, u'\\'), QStringLiteral("a13"));
    EXPECT_EQ(composeSymbolValue(true, 30, u'5'), QStringLiteral("a30 5"));
    // Only the backslash is left out as the alternate table's default; a slash is still written.
    EXPECT_EQ(composeSymbolValue(true, 30, u'/'), QStringLiteral("a30 /"));
    // The longest form is the prefix, two digits, a space and the table character: five in all.
    EXPECT_LE(composeSymbolValue(true, 94, u'Z').size(), 5);
}

TEST(SymbolKeyFilters, CodeKeysArePrintableAndTableKeysBecomeTableCharacters)
{
    EXPECT_TRUE(acceptsCodeKey(u'!'));
    EXPECT_TRUE(acceptsCodeKey(u'~'));
    for (QChar c : {QChar(u' '), QChar(u'\b'), QChar(0x7F), QChar(0xE4)})
        EXPECT_FALSE(acceptsCodeKey(c)) << int(c.unicode());

    EXPECT_EQ(tableKey(u'7'), QChar(u'7'));
    EXPECT_EQ(tableKey(u'Q'), QChar(u'Q'));
    EXPECT_EQ(tableKey(u'q'), QChar(u'Q'));
    EXPECT_EQ(tableKey(u'\\'), QChar(u'\\'));
    // Letters outside ASCII fall back to the backslash like punctuation does, and so does the
    // slash.
    for (QChar c : {QChar(u'*'), QChar(u'/'), QChar(u' '), QChar(0xE4), QChar(0xDF)})
        EXPECT_EQ(tableKey(c), QChar(u'\\')) << int(c.unicode());
}

} // namespace
} // namespace z7
