/*
 * Checks how description lines, a command padded with blanks and followed by key:value fields
 * after a semicolon, become a lookup index, and how modem answers are reduced to bare values with
 * its help. The fixture builds the index from the built-in table, and the lookup and answer tests
 * query it. Tests of odd grammar and of locale build their own index instead, while the mask, cell
 * and cleaning tests call free functions that need none. The two parameterised suites feed an
 * index, a command and a raw answer through one function per suite, so a new answer form needs
 * only a new row.
 */
#include "params/description.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class DescriptionTest : public ::testing::Test
{
protected:
    // googletest builds a fresh fixture for each test, so the index is made anew and no test can
    // see what another did to it.
    DescriptionIndex index{builtInDescriptionTable()};
};

TEST_F(DescriptionTest, ACommandFindsItsOwnLineBeforeLongerOnes)
{
    // This command is also the beginning of longer ones such as PACket APRS ALTitude. Its own type
    // and its range 0 to 2 show that the lookup stopped at the right line.
    const TParaData aprs = index.getParameterData("PACket APRS");
    EXPECT_EQ(aprs.astrKeyName, QByteArray("PACket APRS"));
    EXPECT_EQ(aprs.ptype, ptRad);
    EXPECT_EQ(aprs.intMin, 0);
    EXPECT_EQ(aprs.intMax, 2);
    const QStringList &lines = index.lines();
    const auto position = [&](const char *start) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].startsWith(QLatin1String(start)))
                return i;
        }
        // The cast keeps both return statements of the lambda at one type. A plain -1 would be an
        // int beside the qsizetype index, and the deduced return type would not compile.
        return qsizetype(-1);
    };
    // The text "PACket APRS " with its blank also begins the ALTitude line. If that line came
    // first, both searches would stop on it, the positions would be equal, and the strict
    // comparison would fail.
    EXPECT_LT(position("PACket APRS "), position("PACket APRS ALTitude"));
    EXPECT_LT(position("AUdio COpy "), position("AUdio COPYGain"));
}

// Builds one index while German is the default locale and another after the old default is back,
// then compares the line order. A sort that followed the locale's collation could place the
// mixed-case names differently, and lookups that rely on the order would then depend on the user's
// system.
TEST(DescriptionIndexOrder, DoesNotDependOnTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const DescriptionIndex german(builtInDescriptionTable());
    // Restored before the comparison, both to give the second index the original locale and to
    // keep German from leaking into later tests, since the default is shared by the whole process.
    QLocale::setDefault(before);
    EXPECT_EQ(german.lines(), DescriptionIndex(builtInDescriptionTable()).lines());
    EXPECT_EQ(german.getParameterData("PACket APRS").ptype, ptRad);
}

// Each block takes a line whose fields tell something: a unit with blanks and a star in it, a
// minimum other than zero, or a line of type ptInf, whose maximum reads 0 and whose unit is empty.
TEST_F(DescriptionTest, FieldsOfTheTellingLines)
{
    const TParaData gain = index.getParameterData("AUdio COPYGain");
    EXPECT_EQ(gain.astrKeyName, QByteArray("AUdio COPYGain"));
    EXPECT_EQ(gain.ptype, ptInt);
    EXPECT_EQ(gain.intMin, 0);
    EXPECT_EQ(gain.intMax, 16);
    EXPECT_EQ(gain.intDef, 0);
    EXPECT_EQ(gain.astrUnit, QByteArray("X * 6 dB"));
    EXPECT_EQ(gain.astrInfo, QByteArray("Audio copy gain: AUX->MAIN."));

    const TParaData delay = index.getParameterData("ADECoder Delay");
    EXPECT_EQ(delay.ptype, ptInt);
    EXPECT_EQ(delay.intMin, 10);
    EXPECT_EQ(delay.intMax, 300);
    EXPECT_EQ(delay.intDef, 30);
    EXPECT_EQ(delay.astrUnit, QByteArray("s"));

    const TParaData mac = index.getParameterData("BT MAC");
    EXPECT_EQ(mac.ptype, ptInf);
    EXPECT_EQ(mac.intMax, 0);
    EXPECT_TRUE(mac.astrUnit.isEmpty());
    EXPECT_EQ(mac.astrInfo, QByteArray("Bluetooth MAC address."));

    const TParaData aux = index.getParameterData("AUdio AUXInput");
    EXPECT_EQ(aux.intMin, 0);
    EXPECT_EQ(aux.intMax, 1);

    // This unit holds blanks and parentheses, so it must come back whole and not be cut at the
    // first blank.
    EXPECT_EQ(index.getParameterData("FSKAmpl").astrUnit, QByteArray("mV (peak-to-peak)"));
    EXPECT_EQ(index.getParameterData("DISPlay Autodimm").astrUnit, QByteArray("minutes"));
    EXPECT_EQ(index.getParameterData("MARk").astrUnit, QByteArray("Hz"));
}

TEST_F(DescriptionTest, UnknownOrEmptyCommandsGiveTheEmptyDescription)
{
    // The last entry differs from "ADECoder All" in case alone, so this lookup is case-sensitive.
    // otherCommandNamed, tested further down, ignores case.
    for (const char *command : {"", "   ", "NOSUCH", "adecoder all"}) {
        const TParaData data = index.getParameterData(command, "kept");
        EXPECT_EQ(data.ptype, ptNil) << command;
        EXPECT_TRUE(data.astrKeyName.isEmpty()) << command;
        // The value handed in comes back even when no line matches; an unknown command loses its
        // description but not its value.
        EXPECT_EQ(data.astrParaValue, QByteArray("kept"));
    }
}

// Pins what malformed fields turn into. A number is read as far as its digits go, so "x" gives 0
// and "12abc" gives 12, and an unknown type letter gives ptNil. A unit that lacks its closing
// quote or its ending blank is left empty.
TEST(DescriptionGrammar, OddFieldsFollowTheirRules)
{
    const DescriptionIndex odd({
        "Alpha                   ;cfm:ff typ:i min:x max:12abc def:-3 uni:'no end inf:never",
        "Beta                    ;cfm:ff typ:q min:1 max:2",
        "Gamma                   ;cfm:ff typ:s min:1 uni:volts",
        "; a comment",
        "-EOF-                   ; the end",
        "Delta                   ;cfm:ff typ:b",
    });
    const TParaData alpha = odd.getParameterData("Alpha");
    EXPECT_EQ(alpha.intMin, 0);
    EXPECT_EQ(alpha.intMax, 12);
    EXPECT_EQ(alpha.intDef, -3);
    EXPECT_TRUE(alpha.astrUnit.isEmpty());   // no closing quote
    EXPECT_EQ(odd.getParameterData("Beta").ptype, ptNil);
    EXPECT_TRUE(odd.getParameterData("Gamma").astrUnit.isEmpty());   // the unit ends at a blank that never comes
    // Six entries go in and three stay: the line that starts with a semicolon is dropped, and
    // -EOF- ends the table, so Delta behind it is not read. That is why Delta has no type below
    // although its line says typ:b.
    EXPECT_EQ(odd.lines().size(), 3);
    EXPECT_EQ(odd.getParameterData("Delta").ptype, ptNil);
}

// The cfm field is a hexadecimal mask of the models that know a command. The loop runs past both
// ends of the model types, so even the full mask ff must admit 8, 9 and 10 and nothing else.
TEST(ParameterForModem, MaskBitsNameTheModelTypes)
{
    const QByteArray kr330Only = "DISPlay Mode            ;cfm:40 typ:r min:0 max:3";
    const QByteArray everyType = "ANotch                  ;cfm:ff typ:b";
    for (quint8 type = 0; type <= 12; ++type) {
        // The cast makes a failure print the type as a number; a quint8 would be streamed as a
        // character.
        EXPECT_EQ(getParameterForModem(kr330Only, type), type == 8) << int(type);
        EXPECT_EQ(getParameterForModem(everyType, type), type >= 8 && type <= 10) << int(type);
    }
    // The key is also found in capitals, and mask 80 admits type 10. A line without the field, as
    // in the next check, belongs to no model.
    EXPECT_TRUE(getParameterForModem("X                       ;CFM:80 typ:b", 10));
    EXPECT_FALSE(getParameterForModem("X                       ;typ:b", 8));
}

// The split is at the first blank: "PACket APRS SYmbol" gives PACket and "APRS SYmbol". A command
// of one word gets ">" as its submenu and keeps its whole name, and rowKey drops that ">" again,
// so a pair of cells leads back to the command.
TEST(TableCells, CommandsSplitIntoTwoCellsAndBack)
{
    EXPECT_EQ(submenuText(QStringLiteral("PACket APRS SYmbol")), QStringLiteral("PACket"));
    EXPECT_EQ(commandText(QStringLiteral("PACket APRS SYmbol")), QStringLiteral("APRS SYmbol"));
    EXPECT_EQ(submenuText(QStringLiteral("BKchr")), QStringLiteral(">"));
    EXPECT_EQ(commandText(QStringLiteral("BKchr")), QStringLiteral("BKchr"));
    EXPECT_EQ(rowKey(QStringLiteral(">"), QStringLiteral("MYcall")), QStringLiteral("MYcall"));
    EXPECT_EQ(rowKey(QStringLiteral("AUdio"), QStringLiteral("COPYGain")), QStringLiteral("AUdio COPYGain"));
}

struct AnswerCase
{
    const char *command;
    const char *answer;
    const char *value;
};

// googletest finds this overload through the namespace of the argument and names a failing case by
// its texts. Without it the struct would be printed as raw bytes.
void PrintTo(const AnswerCase &c, std::ostream *out)
{
    *out << c.command << " <- " << c.answer;
}

// DescriptionTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class ExtractAnswerTest : public DescriptionTest, public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P(ExtractAnswerTest, ReducesTheAnswerToTheBareValue)
{
    EXPECT_EQ(extractAnswerValue(index, GetParam().command, GetParam().answer), QByteArray(GetParam().value));
}

// How far an answer is reduced depends on the command: ON becomes 1 for Listen but stays ON for
// BKchr. Baud answers turn into the form used for setting, so "ROBUST 300 baud" gives r300. Rate
// 4800, which is not among the converted ones, comes back with its name still in front. Prompts
// are no value, hence the empty result for MOde.
INSTANTIATE_TEST_SUITE_P(
    Answers, ExtractAnswerTest,
    ::testing::Values(AnswerCase{"Listen", "Listen: ON\r\ncmd: \r\ncmd: ", "1"},
                      AnswerCase{"Listen", "Listen: off\r\ncmd: ", "0"},
                      AnswerCase{"BKchr", "BKchr: ON\r\ncmd: ", "ON"},
                      AnswerCase{"ADECoder Delay", "ADECoder Delay: 30 sec\r\ncmd: \r\ncmd: ", "30"},
                      AnswerCase{"FSKAmpl", "FSKAmpl: 200 mV (peak-to-peak)", "200"},
                      AnswerCase{"MYcall", "MYcall: >N0CALL<\r\n", "N0CALL"},
                      AnswerCase{"MYcall", "MYcall: (not set)", ""},
                      AnswerCase{"PACket APRS COmment", "X: >first<\r\n(second line)\r\ncmd: ", "first"},
                      AnswerCase{"PACket Baud", "PACket Baud: STANDARD 1200 baud (AFSK)\r\ncmd: ", "1200"},
                      AnswerCase{"PACket Baud", "PACket Baud: STANDARD 9600 baud\r\ncmd: ", "9600"},
                      AnswerCase{"PACket Baud", "PACket Baud: ROBUST 300 baud", "r300"},
                      AnswerCase{"PACket Baud", "PACket Baud: ROBUST 600 baud", "r600"},
                      AnswerCase{"PACket Baud", "PACket Baud: 4800 baud", "PACket Baud: 4800 baud"},
                      AnswerCase{"PACket Baud", "PACket Baud: STANDARD 1200 baud\r\nmore", "STANDARD 1200 baud"},
                      AnswerCase{"PACket APRS AUTOEvery", "AUTOEvery: 10 Beacons", "10"},
                      AnswerCase{"DISPlay Autodimm", "Autodimm: 5 minutes", "5"},
                      AnswerCase{"MOde", "\r\ncmd: \r\nCMD: \r\n\r\n", ""}));

struct NamedCase
{
    const char *sent;
    const char *answer;
    const char *other;   // the other command the answer names, or ""
};

void PrintTo(const NamedCase &c, std::ostream *out)
{
    *out << c.sent << " <- " << c.answer;
}

// Takes the index from DescriptionTest in the same way as ExtractAnswerTest.
class OtherCommandNamedTest : public DescriptionTest, public ::testing::WithParamInterface<NamedCase>
{
};

// Only a name the table knows, and that the text sent does not hold, marks
// an answer as another command's; anything else is no evidence.
TEST_P(OtherCommandNamedTest, FindsOnlyAnotherCommandOfTheTable)
{
    EXPECT_EQ(otherCommandNamed(index, GetParam().sent, GetParam().answer), QByteArray(GetParam().other));
}

// Case and doubled blanks do not matter, and the result has the table's spelling: "adecoder  all"
// gives "ADECoder All". Direction matters: after MYcall, an answer naming PACket MYcall is
// foreign, but after PACket MYcall a bare MYcall is not, because the text sent contains it.
// "Bluetooth passkey" is no table name, and "6" names nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, OtherCommandNamedTest,
    ::testing::Values(NamedCase{"Listen", "ANotch: ON\r\ncmd: \r\ncmd: ", "ANotch"},
                      NamedCase{"ADECoder Delay", "adecoder  all: on\r\ncmd: ", "ADECoder All"},
                      NamedCase{"MYcall", "PACket MYcall: >DL1ABC-1<", "PACket MYcall"},
                      NamedCase{"ADECoder Delay 30", "ADECoder All: ON", "ADECoder All"},
                      NamedCase{"Listen", "Listen: ON\r\ncmd: \r\ncmd: ", ""},
                      NamedCase{"Listen", "LISTEN: ON", ""},
                      NamedCase{"PACket MYcall", "MYcall: >DL1ABC-1<", ""},
                      NamedCase{"DISPlay Autodimm", "Autodimm: 5 minutes", ""},
                      NamedCase{"ANotch 1", "ANotch: ON", ""},
                      NamedCase{"BT PASSKEY", "Bluetooth passkey: 48151623", ""},
                      NamedCase{"PACket APRS COmment", "X: >first<\r\n(second line)", ""},
                      NamedCase{"ANotch", "*** ERROR: unknown command\r\ncmd: ", ""},
                      NamedCase{"ANotch", "\r\ncmd: \r\ncmd: ", ""},
                      NamedCase{"ANotch", "6", ""}));

// Works without the index, on the form of the text alone.
TEST(CleanAnswerValue, KeepsTheValueOnly)
{
    EXPECT_EQ(cleanAnswerValue("Name: 30 sec"), QByteArray("30"));
    EXPECT_EQ(cleanAnswerValue("Name:200 mV (more)"), QByteArray("200"));
    EXPECT_EQ(cleanAnswerValue("Name: >a text<"), QByteArray("a text"));
    EXPECT_EQ(cleanAnswerValue("Name: (anything)"), QByteArray());
    // Only the first colon separates the name; the later ones belong to the value, so the time
    // stays whole.
    EXPECT_EQ(cleanAnswerValue("Time: 10:21:18"), QByteArray("10:21:18"));
    EXPECT_EQ(cleanAnswerValue("bare"), QByteArray("bare"));
}

} // namespace
} // namespace z7
