/*
 * Feeds argument lists to parseCommandLine and checks which half of its result is filled: an error
 * text for a refused line, a CommandLine for an accepted one. Refused lines share one table and
 * one parameterised test, so a new refusal needs only a new row. Accepted lines have tests of
 * their own that compare the parsed fields. The lists hold no program name, so their first word is
 * already an option or a command. The last test ties the help text to the command names and exit
 * codes.
 */
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z7::cli {
namespace {

struct RefusedCase
{
    const char *name;
    QStringList arguments;
    // A fragment, searched for case-sensitively anywhere in the error, so the rest of the message
    // may be reworded freely.
    const char *errorPart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const RefusedCase &c, std::ostream *out)
{
    *out << c.name;
}

QStringList args(std::initializer_list<const char *> words)
{
    QStringList list;
    for (const char *word : words)
        list.append(QString::fromLatin1(word));
    return list;
}

// Numbers sit just past a limit where the row is about a range: port 0 against 1, 65 jobs against
// 64. The ports "03000" and "+3000" would both convert to 3000, so those rows hold the parser to
// checking the digits as written, not only the value.
const std::vector<RefusedCase> refused = {
    {"NoCommand", args({"--host", "h"}), "no command"},
    {"UnknownCommand", args({"frobnicate"}), "unknown command"},
    {"UnknownOption", args({"identify", "--frob"}), "Unknown option"},
    {"MissingFile", args({"write"}), "write takes 1 file"},
    {"ExtraArgument", args({"identify", "extra"}), "identify takes no arguments"},
    {"OptionOfAnotherCommand", args({"read", "--store"}), "--store does not go with read"},
    {"SerialAndHost", args({"--serial", "/dev/x", "--host", "h", "identify"}), "either --serial or --host"},
    {"BaudWithoutSerial", args({"--host", "h", "--baud", "9600", "identify"}), "--baud goes with --serial"},
    {"PortWithoutHost", args({"--port", "3000", "identify"}), "--port goes with --host"},
    {"OddBaud", args({"--serial", "/dev/x", "--baud", "1234", "identify"}), "--baud takes one of"},
    {"PortZero", args({"--host", "h", "--port", "0", "identify"}), "--port takes a whole number from 1 to 65535"},
    {"PortWithLeadingZero", args({"--host", "h", "--port", "03000", "identify"}), "--port takes"},
    {"PortWithSign", args({"--host", "h", "--port", "+3000", "identify"}), "--port takes"},
    {"BadFormat", args({"read", "--format", "xml"}), "--format takes table, json, set or csv"},
    {"AesKeyWithoutFile", args({"aes-key"}), "aes-key needs --from-file"},
    {"TimeoutTooLong", args({"discover", "--timeout", "601"}), "--timeout takes seconds"},
    {"TimeoutNotANumber", args({"discover", "--timeout", "soon"}), "--timeout takes seconds"},
    {"LinkWithDiscover", args({"--host", "h", "discover"}), "--host does not go with discover"},
    {"FleetWithoutCommand", args({"fleet", "modems.txt"}), "fleet needs a file and a command"},
    {"FleetOfTerminal", args({"fleet", "modems.txt", "terminal"}), "terminal does not run in a fleet"},
    {"FleetOfConvert", args({"fleet", "modems.txt", "convert", "a", "b"}), "convert does not run in a fleet"},
    {"FleetWithALink", args({"--host", "h", "fleet", "modems.txt", "identify"}), "the fleet file names each modem's link"},
    {"FleetWithOut", args({"fleet", "modems.txt", "read", "--out", "x"}), "--out-dir"},
    {"JobsOutsideAFleet", args({"identify", "--jobs", "2"}), "--jobs does not go with identify"},
    {"TooManyJobs", args({"fleet", "modems.txt", "identify", "--jobs", "65"}), "--jobs takes a whole number from 1 to 64"},
};

class RefusedCommandLine : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedCommandLine, SaysWhy)
{
    const ParsedCommandLine parsed = parseCommandLine(GetParam().arguments);
    EXPECT_FALSE(parsed.commandLine.has_value());
    EXPECT_TRUE(parsed.error.contains(QString::fromLatin1(GetParam().errorPart))) << parsed.error.toStdString();
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedCommandLine, ::testing::ValuesIn(refused),
                         [](const ::testing::TestParamInfo<RefusedCase> &p) { return std::string(p.param.name); });

TEST(CommandLine, OptionsMayComeBeforeAndAfterTheCommand)
{
    const ParsedCommandLine parsed =
        parseCommandLine(args({"--serial", "/dev/ttyUSB0", "--baud", "57600", "write", "a.setk330", "--store", "--only-changed"}));
    // An assertion, not an expectation: the next line dereferences the optional, which must not
    // happen when it is empty.
    ASSERT_TRUE(parsed.commandLine) << parsed.error.toStdString();
    const CommandLine &line = *parsed.commandLine;
    EXPECT_EQ(line.command, Command::Write);
    // Only the file is left over: "/dev/ttyUSB0" and "57600" were consumed as values of their
    // options.
    EXPECT_EQ(line.arguments, args({"a.setk330"}));
    ASSERT_TRUE(line.link);
    EXPECT_EQ(line.link->kind, clCom);
    EXPECT_EQ(line.link->device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(line.link->baud, 57600);
    EXPECT_TRUE(line.store);
    EXPECT_TRUE(line.onlyChanged);
    EXPECT_FALSE(line.dryRun);
}

TEST(CommandLine, WithoutALinkTheSettingsChooseOne)
{
    const ParsedCommandLine parsed = parseCommandLine(args({"identify", "--json"}));
    ASSERT_TRUE(parsed.commandLine);
    // A missing link is no parse error; it stays empty so that the caller can tell it from a given
    // one.
    EXPECT_FALSE(parsed.commandLine->link.has_value());
    EXPECT_TRUE(parsed.commandLine->json);
}

TEST(CommandLine, TheHostsPortIs3000UnlessGiven)
{
    const ParsedCommandLine parsed = parseCommandLine(args({"--host", "modem.local", "read", "--format", "csv"}));
    ASSERT_TRUE(parsed.commandLine);
    EXPECT_EQ(parsed.commandLine->link->port, 3000);
    EXPECT_EQ(parsed.commandLine->link->text(), QStringLiteral("modem.local:3000"));
    EXPECT_EQ(parsed.commandLine->format, RowFormat::Csv);
}

TEST(CommandLine, AFleetTakesTheCommandAfterItsFile)
{
    // The words shift by two: "station.txt" becomes the fleet file, "flash" the command, and only
    // "new.kr3" stays in its arguments.
    const ParsedCommandLine parsed =
        parseCommandLine(args({"fleet", "station.txt", "flash", "new.kr3", "--yes-older", "--jobs", "8", "--out-dir", "out"}));
    ASSERT_TRUE(parsed.commandLine) << parsed.error.toStdString();
    const CommandLine &line = *parsed.commandLine;
    EXPECT_TRUE(line.isFleet());
    EXPECT_EQ(line.fleetFile, QStringLiteral("station.txt"));
    EXPECT_EQ(line.command, Command::Flash);
    EXPECT_EQ(line.arguments, args({"new.kr3"}));
    EXPECT_TRUE(line.yesOlder);
    EXPECT_EQ(line.jobs, 8);
    EXPECT_EQ(line.outDir, QStringLiteral("out"));
}

TEST(CommandLine, HelpNamesEveryCommandAndExitCode)
{
    EXPECT_TRUE(parseCommandLine(args({"--help"})).help);
    EXPECT_TRUE(parseCommandLine(args({"identify", "-h"})).help);
    const QString help = helpText();
    // The two spaces before and one after match a name as a help entry, so "read" inside a longer
    // word does not count.
    for (const char *command : {"identify", "read", "write", "diff", "log", "flash", "version", "aes-key", "convert",
                                "discover", "terminal", "fleet"})
        EXPECT_TRUE(help.contains(QStringLiteral("  %1 ").arg(QLatin1String(command)))) << command;
    for (int code = 0; code <= 6; ++code)
        EXPECT_TRUE(help.contains(QStringLiteral("\n  %1  ").arg(code))) << code;
}

} // namespace
} // namespace z7::cli
