/*
 * Checks how the modem's rows and a file's rows are paired and judged. Each case gives both lists,
 * the rows expected in the order of the result, and whether the settings match as a whole. One
 * parameterised test passes the lists to compareParameters() and hands its result to
 * settingsMatch(). Rows known to the modem come first in the modem's order, followed by those
 * found only in the file. A separate test checks the kind and default that the descriptions add to
 * a row.
 */
#include "params/compare.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace z7 {
namespace {

// A row of the table from its command as the modem knows it.
ParameterRow row(const char *command, const char *value)
{
    // "PACket MYcall" is split into its submenu and its command, so the cases can be written with
    // the full text a modem takes. The third field is the same for all rows because no case
    // depends on it.
    const QString text = QString::fromLatin1(command);
    return {submenuText(text), commandText(text), QStringLiteral("opt"), QString::fromLatin1(value)};
}

// What a case expects of one compared row.
struct Expected
{
    // The command is the full key with its submenu. An empty optional means that side has no such
    // row, which differs from a row whose value is empty.
    const char *command;
    Comparison comparison;
    std::optional<const char *> modem;
    std::optional<const char *> file;
};

struct CompareCase
{
    // Becomes part of the test's name, so it may hold letters, digits and underscores but no
    // spaces.
    const char *name;
    QList<ParameterRow> modem;
    QList<ParameterRow> file;
    std::vector<Expected> expected;
    bool match;
};

// GoogleTest finds this by the argument's type; without it a failing case would be printed as raw
// bytes.
void PrintTo(const CompareCase &c, std::ostream *out)
{
    *out << c.name;
}

// Keeps a missing value missing, so the comparison below can tell "no row" from an empty text.
std::optional<QString> text(std::optional<const char *> value)
{
    return value ? std::optional<QString>(QString::fromLatin1(*value)) : std::nullopt;
}

// The last field is false as soon as a row differs or stands on one side only. Read-only rows do
// not count: the case with XYZZY still matches, while InformationIsReadOnly fails to match because
// of BKchr, not because of the two information rows. In the case with a repeated file row, BKchr
// has 20 and then 25; the later 25 is compared and equals the modem's value.
const std::vector<CompareCase> cases = {
    {"Equal", {row("ANotch", "0"), row("BKchr", "25")}, {row("ANotch", "0"), row("BKchr", "25")},
     {{"ANotch", Comparison::Same, "0", "0"}, {"BKchr", Comparison::Same, "25", "25"}}, true},
    {"OneValueDiffers", {row("ANotch", "0"), row("BKchr", "25")}, {row("ANotch", "1"), row("BKchr", "25")},
     {{"ANotch", Comparison::Differs, "0", "1"}, {"BKchr", Comparison::Same, "25", "25"}}, false},
    // Values are not normalised: what the modem says is compared as it stands.
    {"ValuesCompareAsTheyStand", {row("BKchr", "25"), row("MYcall", "N0CALL")},
     {row("BKchr", "025"), row("MYcall", "n0call")},
     {{"BKchr", Comparison::Differs, "25", "025"}, {"MYcall", Comparison::Differs, "N0CALL", "n0call"}}, false},
    {"OnlyInTheFileComesAfterTheModemsRows", {row("BKchr", "25")}, {row("MYcall", "DL1ABC"), row("BKchr", "25")},
     {{"BKchr", Comparison::Same, "25", "25"}, {"MYcall", Comparison::OnlyInFile, std::nullopt, "DL1ABC"}}, false},
    {"OnlyInTheModem", {row("ANotch", "0"), row("BKchr", "25")}, {row("BKchr", "25")},
     {{"ANotch", Comparison::OnlyInModem, "0", std::nullopt}, {"BKchr", Comparison::Same, "25", "25"}}, false},
    // Information rows never count as a difference, whatever they hold.
    {"InformationIsReadOnly", {row("BT MAC", "00:1A:7D"), row("DAte", "2026-12-16")},
     {row("BT MAC", "00:00:00"), row("BKchr", "25")},
     {{"BT MAC", Comparison::ReadOnly, "00:1A:7D", "00:00:00"},
      {"DAte", Comparison::ReadOnly, "2026-12-16", std::nullopt},
      {"BKchr", Comparison::OnlyInFile, std::nullopt, "25"}},
     false},
    {"ACommandTheDescriptionsDoNotKnowIsReadOnly", {row("BKchr", "25")}, {row("BKchr", "25"), row("XYZZY", "1")},
     {{"BKchr", Comparison::Same, "25", "25"}, {"XYZZY", Comparison::ReadOnly, std::nullopt, "1"}}, true},
    // Writing the whole set leaves its last value for a command in the modem.
    {"AFileRowTwiceCountsWithItsLastValueAtItsFirstPlace", {row("BKchr", "25")},
     {row("MYcall", "A1A"), row("BKchr", "20"), row("MYcall", "B2B"), row("BKchr", "25")},
     {{"BKchr", Comparison::Same, "25", "25"}, {"MYcall", Comparison::OnlyInFile, std::nullopt, "B2B"}}, false},
    {"AModemRowTwiceCountsWithItsLastAnswer", {row("BKchr", "20"), row("BKchr", "25")}, {row("BKchr", "25")},
     {{"BKchr", Comparison::Same, "25", "25"}}, true},
    {"SubmenusTellCommandsApart", {row("MYcall", "N0CALL"), row("PACket MYcall", "N0CALL-1")},
     {row("PACket MYcall", "N0CALL-2"), row("MYcall", "N0CALL")},
     {{"MYcall", Comparison::Same, "N0CALL", "N0CALL"}, {"PACket MYcall", Comparison::Differs, "N0CALL-1", "N0CALL-2"}},
     false},
    {"BothEmpty", {}, {}, {}, true},
};

class CompareTest : public ::testing::TestWithParam<CompareCase>
{
protected:
    // Supplies the index by which a command is recognised as a setting, as information or as
    // unknown.
    ParameterDescriptions descriptions;
};

TEST_P(CompareTest, EachRowIsJudgedAndOrdered)
{
    const CompareCase &c = GetParam();
    const QList<ComparedRow> result = compareParameters(c.modem, c.file, descriptions.index);
    // Has to end the test on a mismatch, because the loop uses the same index for both lists.
    ASSERT_EQ(result.size(), static_cast<qsizetype>(c.expected.size()));
    for (qsizetype i = 0; i < result.size(); ++i) {
        const Expected &want = c.expected[static_cast<size_t>(i)];
        const ComparedRow &got = result[i];
        // Adds the command to the failure messages inside the loop, which otherwise would not say
        // which row was wrong.
        SCOPED_TRACE(want.command);
        EXPECT_EQ(rowKey(got.submenu, got.command), QString::fromLatin1(want.command));
        EXPECT_EQ(got.comparison, want.comparison) << comparisonText(got.comparison).toStdString();
        EXPECT_EQ(got.modemValue, text(want.modem));
        EXPECT_EQ(got.fileValue, text(want.file));
    }
    // Works on the compared rows alone, so it is checked with the same result as the single
    // verdicts.
    EXPECT_EQ(settingsMatch(result), c.match);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<CompareCase> &p) { return std::string(p.param.name); });

// The description gives the kind and, for switches, choices and numbers, the default.
TEST(CompareDescription, KindAndDefaultComeFromTheDescription)
{
    ParameterDescriptions descriptions;
    // The file side is empty, so the rows come back in the modem's order and can be checked by
    // position. The values of the switch, the number and the choice differ from their defaults,
    // BKchr for example having 9 against 25, so a default copied from the value would show.
    const QList<ComparedRow> result = compareParameters(
        {row("ANotch", "1"), row("BKchr", "9"), row("CBdetector", "2"), row("MYcall", "N0CALL"), row("BT MAC", "x")}, {},
        descriptions.index);
    ASSERT_EQ(result.size(), 5);
    EXPECT_EQ(result[0].type, ptBol);
    EXPECT_EQ(result[0].defaultValue, QStringLiteral("0"));
    EXPECT_EQ(result[1].type, ptInt);
    EXPECT_EQ(result[1].defaultValue, QStringLiteral("25"));
    EXPECT_EQ(result[2].type, ptRad);
    EXPECT_EQ(result[2].defaultValue, QStringLiteral("1"));
    EXPECT_EQ(result[3].type, ptStr);
    // Text and information rows have no default at all, which is not the same as an empty one.
    EXPECT_EQ(result[3].defaultValue, std::nullopt);
    EXPECT_EQ(result[4].type, ptInf);
    EXPECT_EQ(result[4].defaultValue, std::nullopt);
}

} // namespace
} // namespace z7
