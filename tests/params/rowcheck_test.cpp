/*
 * Checks the gate between a list of parameter rows and the commands sent to the modem. checkRows
 * sorts the rows into commands, skipped rows and bad rows, and a single bad row leaves the command
 * list empty, so a set goes out whole or not at all. Skipped rows, which the model lacks or which
 * are read only, do not stop the others. The tests cover good rows, one hostile row at a time, the
 * texts that name a row by its file line or its place, and finally the rows read from a simulated
 * modem.
 */
#include "core/modeltable.h"
#include "params/rowcheck.h"
#include "params/setfile.h"
#include "support/exchangefixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace z7 {
namespace {

constexpr quint8 kr330 = 8;
constexpr quint8 kr320 = 9;

// Splits a full command such as "ADECoder All" into its submenu and command cells. The line number
// is left unset, so the check names such a row by its place in the list unless a test sets a line.
ParameterRow row(const QString &command, const QString &value)
{
    return {submenuText(command), commandText(command), QStringLiteral("opt"), value};
}

class RowCheckTest : public ::testing::Test
{
protected:
    // The KR-330 is the default model; tests about other models pass their type.
    RowCheck check(const QList<ParameterRow> &rows, quint8 type = kr330) const
    {
        return checkRows(descriptions.index, type, rows);
    }

    ParameterDescriptions descriptions;
};

// Good rows of every kind go out as the write has always sent them.
TEST_F(RowCheckTest, GoodRowsOfEveryKindGiveTheirCommands)
{
    // The numbers sit on the limits of their ranges: 10 is the lowest ADECoder Delay and 3000000
    // the highest PACket CHeck, so a limit wrongly treated as excluded would show here.
    const QList<ParameterRow> rows = {
        row(QStringLiteral("ADECoder All"), QStringLiteral("1")),          // switch
        row(QStringLiteral("Listen"), QStringLiteral("0")),
        row(QStringLiteral("ADECoder Delay"), QStringLiteral("10")),       // range, both ends
        row(QStringLiteral("PACket CHeck"), QStringLiteral("3000000")),
        row(QStringLiteral("PACket APRS"), QStringLiteral("2")),           // choice
        row(QStringLiteral("MYLevel"), QStringLiteral("1")),
        row(QStringLiteral("MYcall"), QStringLiteral("DL1ABC")),           // string
        row(QStringLiteral("PACket MYAlias"), QString()),                 // may be empty
        row(QStringLiteral("PACket APRS COmment"), QStringLiteral("73 de \"Z7\"; all ~ok!")),
        row(QStringLiteral("OFFMessage"), QStringLiteral(" Bye, 73 ")),  // sent in double quotes
        row(QStringLiteral("BT PASSKEY"), QStringLiteral("48151623")),
        row(QStringLiteral("PACket Baud"), QStringLiteral("r300")),
        row(QStringLiteral("PACket APRS SYmbol"), QStringLiteral("a13 X")),
    };
    const RowCheck result = check(rows);
    EXPECT_FALSE(result.refused()) << result.refusalText().toStdString();
    EXPECT_TRUE(result.skipped.isEmpty());
    // The commands keep the order of the rows. An empty value still leaves the blank after the
    // command, as in "PACket MYAlias ". OFFMessage is put in double quotes, which keeps the blanks
    // at both ends of " Bye, 73 ", whereas the quotes inside the APRS comment go out as plain
    // characters.
    EXPECT_EQ(result.commands,
              (QList<QByteArray>{"ADECoder All 1", "Listen 0", "ADECoder Delay 10", "PACket CHeck 3000000", "PACket APRS 2",
                                 "MYLevel 1", "MYcall DL1ABC", "PACket MYAlias ", "PACket APRS COmment 73 de \"Z7\"; all ~ok!",
                                 "OFFMessage \" Bye, 73 \"", "BT PASSKEY 48151623", "PACket Baud r300",
                                 "PACket APRS SYmbol a13 X"}));
    EXPECT_EQ(result.commandTexts().front(), QStringLiteral("ADECoder All 1"));
    EXPECT_EQ(result.refusalText(), QString());
}

// A symbol is a number from 1 to 94 without leading zeros, optionally preceded by "a" or "A". Only
// with that letter may a blank and one more letter or digit follow.
TEST_F(RowCheckTest, SymbolsAsTheEditorWritesThem)
{
    for (const char *good : {"1", "94", "13", "a13", "A13 x", "a1 0"})
        EXPECT_FALSE(check({row(QStringLiteral("PACket APRS SYmbol"), QLatin1String(good))}).refused()) << good;
    // Each text breaks one rule: 0 and 95 lie just outside the range, "013" has a leading zero,
    // "13 X" has the extra character without the letter in front, "a13 x y" has too much after it,
    // "a13 #" has neither a letter nor a digit there, and "x" has no number.
    for (const char *bad : {"0", "95", "013", "13 X", "a13 x y", "a13 #", "x"})
        EXPECT_TRUE(check({row(QStringLiteral("PACket APRS SYmbol"), QLatin1String(bad))}).refused()) << bad;
}

// One row that must be refused, with a piece of the reason expected for it. Only a part is
// compared, so the rest of the sentence can be reworded without touching the cases.
struct HostileCase
{
    const char *name;
    QString command;
    QString value;
    const char *reasonPart;
};

// GoogleTest finds this function through the namespace of its argument and uses it to print the
// case. Without it a failure would show the bytes of the struct instead of the name.
void PrintTo(const HostileCase &c, std::ostream *out)
{
    *out << c.name;
}

// Adds only the parameter interface, because RowCheckTest already is a test class. TestWithParam
// would bring in a second Test base.
class HostileRow : public RowCheckTest, public ::testing::WithParamInterface<HostileCase>
{
};

// Each hostile row refuses the whole set: the good rows around it are not
// sent either, and the row is named with its line and why.
TEST_P(HostileRow, RefusesTheWholeSetNamingTheRow)
{
    const HostileCase &hostile = GetParam();
    QList<ParameterRow> rows = {row(QStringLiteral("ADECoder All"), QStringLiteral("1")),
                                row(hostile.command, hostile.value), row(QStringLiteral("Listen"), QStringLiteral("0"))};
    for (int i = 0; i < rows.size(); ++i)
        rows[i].line = 10 + i;
    const RowCheck result = check(rows);
    ASSERT_TRUE(result.refused());
    EXPECT_TRUE(result.commands.isEmpty());
    // Exactly one bad row: the good neighbours are held back but not blamed.
    ASSERT_EQ(result.bad.size(), 1);
    EXPECT_EQ(result.bad.front().line, 11);
    // The expected part is read as UTF-8 because some cases quote a character outside ASCII.
    EXPECT_TRUE(result.bad.front().reason.contains(QString::fromUtf8(hostile.reasonPart))) << result.bad.front().reason.toStdString();
    const QString refusal = result.refusalText();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("1 row cannot be written, so none of the parameters was sent:")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("line 11 ("))) << refusal.toStdString();
    // What is shown of the row never carries a control character itself.
    for (const QChar c : refusal)
        EXPECT_TRUE(c.unicode() >= 0x20 || c == u'\n' || c == u'\r') << refusal.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileRow,
    ::testing::Values(
        HostileCase{"EscThenACommand", QStringLiteral("BKchr"), QStringLiteral("25\x1bSAP"), "ESC, a control character"},
        HostileCase{"CrThenACommand", QStringLiteral("MYcall"), QStringLiteral("DL1ABC\rUPDATE"), "CR (carriage return)"},
        HostileCase{"LineFeed", QStringLiteral("PACket APRS COmment"), QStringLiteral("one\nAESKEY 00"), "LF (line feed)"},
        HostileCase{"Backspace", QStringLiteral("MYcall"), QStringLiteral("DL1ABC\b\b"), "BS (backspace)"},
        HostileCase{"Nul", QStringLiteral("PACket APRS STatus"), QString(QStringLiteral("QRV")).append(QChar(0)).append(u'x'),
                    "NUL"},
        HostileCase{"CWithCaron", QStringLiteral("PACket APRS COmment"), QStringLiteral("Dob\u010D"),
                    "\"\u010D\" (U+010D), a character without an 8-bit code"},
        HostileCase{"EWithCaron", QStringLiteral("MYcall"), QStringLiteral("\u011BDL1"), "(U+011B)"},
        HostileCase{"Latin1Letter", QStringLiteral("MYcall"), QStringLiteral("M\u00FCller"), "which is not ASCII"},
        HostileCase{"QuoteInsideTheQuotedValue", QStringLiteral("OFFMessage"), QStringLiteral("bye\" SAP \""), "double quote"},
        HostileCase{"NumberOutOfRange", QStringLiteral("ADECoder Delay"), QStringLiteral("301"),
                    "301 is outside the range 10 to 300 s"},
        HostileCase{"NumberFarOutOfRange", QStringLiteral("PACket CHeck"), QStringLiteral("99999999999999999999"),
                    "takes a whole number from 0 to 3000000 msec"},
        HostileCase{"NoNumber", QStringLiteral("BKchr"), QStringLiteral("25 SAP"), "not \"25 SAP\""},
        HostileCase{"ChoiceThatDoesNotExist", QStringLiteral("PACket APRS"), QStringLiteral("3"),
                    "\"3\" is not one of its choices: 0 (Beacon OFF), 1 (Beacon GPS), 2 (Beacon FIX-Pos)"},
        HostileCase{"SwitchNeitherOnNorOff", QStringLiteral("ANotch"), QStringLiteral("ON"), "a switch takes 0 (off) or 1 (on)"},
        HostileCase{"StringOverItsLength", QStringLiteral("OFFMessage"), QString(21, u'x'), "21 characters; it takes 1 to 20"},
        HostileCase{"StringUnderItsLength", QStringLiteral("MYcall"), QStringLiteral("AB"), "2 characters; it takes 3 to 10"},
        HostileCase{"PassKeyOfLetters", QStringLiteral("BT PASSKEY"), QStringLiteral("12ab"), "digits 0 to 9 only"},
        HostileCase{"UnknownBaudRate", QStringLiteral("PACket Baud"), QStringLiteral("4800"), "not a baud rate of the modem"},
        HostileCase{"NoSymbol", QStringLiteral("PACket APRS SYmbol"), QStringLiteral("a95"), "is not an APRS symbol"},
        HostileCase{"PrefixOfACommand", QStringLiteral("PACket APR"), QStringLiteral("1"),
                    "\"PACket APR\" is only the beginning of a setting (\"PACket APRS\")"},
        HostileCase{"ShortFormOfACommand", QStringLiteral("ADEC All"), QStringLiteral("1"), "no setting has the command"},
        HostileCase{"UnknownCommand", QStringLiteral("SAP"), QString(), "no setting has the command \"SAP\""},
        HostileCase{"CommandInOtherCase", QStringLiteral("adecoder delay"), QStringLiteral("30"),
                    "the setting is spelt \"ADECoder Delay\""},
        HostileCase{"EscInTheCommand", QStringLiteral("MYcall\x1bUPDATE"), QStringLiteral("DL1ABC"), "the command holds ESC"},
        HostileCase{"SetTwice", QStringLiteral("ADECoder All"), QStringLiteral("0"), "given twice (first on line 10)"}),
    [](const ::testing::TestParamInfo<HostileCase> &p) { return std::string(p.param.name); });

// Every bad row is kept in the result, but the message lists only the first 20 and counts the
// rest, so a wholly wrong file does not fill the screen.
TEST_F(RowCheckTest, EveryBadRowIsNamedAndRowsFromNoFileByTheirPlace)
{
    QList<ParameterRow> rows;
    for (int i = 0; i < 25; ++i)
        rows.append(row(QStringLiteral("BKchr%1").arg(i), QStringLiteral("1")));
    const RowCheck result = check(rows);
    ASSERT_EQ(result.bad.size(), 25);
    // Places count from 1, so index 3 is "row 4". Its command ends in 3 because the commands were
    // numbered from 0.
    EXPECT_EQ(result.bad[3].label(), QStringLiteral("row 4 (BKchr3)"));
    const QString refusal = result.refusalText();
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("25 rows cannot be written")));
    EXPECT_TRUE(refusal.contains(QStringLiteral("row 20 (BKchr19)")));
    EXPECT_FALSE(refusal.contains(QStringLiteral("row 21 (")));
    // 25 bad rows less the 20 listed leaves 5.
    EXPECT_TRUE(refusal.endsWith(QStringLiteral("... and 5 more")));
}

// Rows the model does not take are listed, not refused and not sent.
TEST_F(RowCheckTest, SettingsTheModelLacksAndReadOnlyOnesAreListedAsSkipped)
{
    QList<ParameterRow> rows = {row(QStringLiteral("DISPlay Mode"), QStringLiteral("2")),   // KR-330 only
                                row(QStringLiteral("BT MAC"), QStringLiteral("00:11:22:33:44:55")),
                                row(QStringLiteral("TIme"), QStringLiteral("\x1bSAP")),          // not sent, so not checked
                                row(QStringLiteral("Listen"), QStringLiteral("1"))};
    // Only the first row gets a line. The others are named by their place, which counts all rows,
    // so BT MAC is row 2.
    rows[0].line = 4;
    const RowCheck result = check(rows, kr320);
    EXPECT_FALSE(result.refused());
    EXPECT_EQ(result.commands, QList<QByteArray>{"Listen 1"});
    EXPECT_EQ(result.skippedLines(), (QStringList{QStringLiteral("line 4 (DISPlay Mode) is not written: the KR-320 has no such setting"),
                                                  QStringLiteral("row 2 (BT MAC) is not written: it is read only"),
                                                  QStringLiteral("row 3 (TIme) is not written: it is read only")}));
    // The same rows to a KR-330: it has the display.
    EXPECT_EQ(check(rows, kr330).commands, (QList<QByteArray>{"DISPlay Mode 2", "Listen 1"}));
}

// A setting known from the descriptions but absent from the model is skipped, not treated as an
// unknown command. The command list can thus be empty without a refusal, and a caller has to look
// at the skipped rows to learn why.
TEST_F(RowCheckTest, AModemWithoutSettingsTakesNone)
{
    const RowCheck result = check({row(QStringLiteral("Listen"), QStringLiteral("1"))}, kvtM6Model().type);
    EXPECT_TRUE(result.commands.isEmpty());
    ASSERT_EQ(result.skipped.size(), 1);
    EXPECT_EQ(result.skipped.front().reason, QStringLiteral("the KVT-M6 has no such setting"));
}

// The set file reader gives each row its line, which the refusal names.
TEST_F(RowCheckTest, ASetFilesBadRowIsNamedByItsLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hostile.setk330"));
    // Saving does not object to the ESC, so the bad value reaches the file and has to be caught by
    // the check after loading.
    ASSERT_EQ(saveSetFile({row(QStringLiteral("ADECoder All"), QStringLiteral("1")), row(QStringLiteral("Listen"), QStringLiteral("0")),
                           row(QStringLiteral("BKchr"), QStringLiteral("25\x1bSAP"))},
                          file, defaultSetFileSeed),
              QString());
    const SetFileLoad load = loadSetFile(file, defaultSetFileSeed);
    ASSERT_EQ(load.error, QString());
    ASSERT_EQ(load.rows.size(), 3);
    EXPECT_EQ(load.rows[2].line, 3);
    const RowCheck result = check(load.rows);
    EXPECT_TRUE(result.commands.isEmpty());
    EXPECT_TRUE(result.refusalText().contains(
        QStringLiteral("line 3 (BKchr): the value holds ESC, a control character; only printable ASCII is sent")))
        << result.refusalText().toStdString();
}

// What a read of the simulated modem gave passes whole, and the commands are
// those the write has always built from the table.
TEST(RowCheckOfARead, PassesAndMatchesTheWriteList)
{
    for (const ModelInfo *model : {&kr330Model(), modelOfType(kr320)}) {
        SCOPED_TRACE(model->name);
        // Each model gets a new fixture, so no rows or simulated values carry over from the one
        // before.
        test::ExchangeOnClockFixture parts;
        // The letter has to be set before the read starts, as it decides which model the simulated
        // modem claims to be.
        parts.sim.simulated().identity.modelLetter = model->letter;
        parts.exchange.readParameters();
        ASSERT_TRUE(parts.sim.runUntil([&] { return !parts.exchange.isRunning(); }, test::ClockMs{20000}));
        // Guards the checks below: with an empty table they would all pass without having compared
        // anything.
        ASSERT_GT(parts.table.rows().size(), 80);
        const RowCheck result = checkRows(parts.index, model->type, parts.table.rows());
        EXPECT_FALSE(result.refused()) << result.refusalText().toStdString();
        // The comparison includes the order, so the check may neither drop, add nor rearrange a
        // command.
        EXPECT_EQ(result.commandTexts(), parts.exchange.buildWriteList());
        // Commands and skipped rows together account for every row read, so none disappears
        // without being reported.
        EXPECT_EQ(result.commands.size() + result.skipped.size(), parts.table.rows().size());
    }
}

} // namespace
} // namespace z7
