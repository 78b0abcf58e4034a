/*
 * Takes parameter rows through set file, JSON and CSV and back, and turns fleet lists into link
 * targets and names, without any modem. The extension of a file name decides its format, so the
 * tests steer writeRowsFile and readRowsFile by name alone and pass both the same seed. The round
 * trips share one list of difficult rows. Two tables of bad input check that a refusal gives a
 * reason and leaves no rows or entries behind. The last tests follow a modem's name into the name
 * of its output file, which also depends on what the folder already holds.
 */
#include "cli/fleet.h"
#include "cli/rowfiles.h"
#include "params/setfile.h"
#include "support/testutil.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace z7::cli {
namespace {

// Rows with what a value may hold: separators, quotes, blanks inside,
// characters beyond ASCII.
const QList<ParameterRow> awkwardRows = {
    {QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
    {QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"), QStringLiteral("N0CALL-1")},
    {QStringLiteral(">"), QStringLiteral("OFFMessage"), QStringLiteral("opt"), QStringLiteral("gone, \"back\" soon; 73")},
    {QStringLiteral(">"), QStringLiteral("MYcall"), QStringLiteral("opt"), QString::fromLatin1("D\xC4\xD6 x")},
    {QStringLiteral(">"), QStringLiteral("EMPTY"), QStringLiteral("opt"), QString()},
};

TEST(RowFiles, EveryFormatKeepsTheRowsAsTheyAre)
{
    QTemporaryDir dir;
    // The list has one name for each extension to be kept working, .set without a model number
    // among them. A new format belongs here, so that it meets the separators, quotes, umlauts and
    // the empty value.
    for (const char *name : {"rows.setk330", "rows.json", "rows.csv", "rows.set"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QLatin1String(name));
        ASSERT_EQ(writeRowsFile(file, awkwardRows, modelOfText(QStringLiteral("KR-330")), defaultSetFileSeed), QString());
        const RowsRead read = readRowsFile(file, defaultSetFileSeed);
        ASSERT_EQ(read.error, QString());
        // Rows that were read carry their line numbers while the originals carry none, so
        // comparing rows has to leave the line out. The last value is written as a null string and
        // may come back as an empty one; QString treats the two as equal.
        EXPECT_EQ(read.rows, awkwardRows);
    }
}

TEST(RowFiles, TheModelComesFromTheSetFilesExtensionOrTheJson)
{
    QTemporaryDir dir;
    const QString set = dir.filePath(QStringLiteral("a.setk320"));
    const QString json = dir.filePath(QStringLiteral("a.json"));
    // No model is passed, so the KR-320 read back can come only from the extension. For JSON it is
    // the other way round: the extension says nothing and the model has to be stored inside the
    // file.
    ASSERT_EQ(writeRowsFile(set, awkwardRows, nullptr, defaultSetFileSeed), QString());
    ASSERT_EQ(writeRowsFile(json, awkwardRows, modelOfText(QStringLiteral("I")), defaultSetFileSeed), QString());
    EXPECT_EQ(readRowsFile(set, defaultSetFileSeed).model, modelOfText(QStringLiteral("KR-320")));
    EXPECT_EQ(readRowsFile(json, defaultSetFileSeed).model, modelOfText(QStringLiteral("KR-320")));
    EXPECT_TRUE(readRowsFile(json, defaultSetFileSeed).rows == awkwardRows);
}

TEST(RowFiles, ASetFileIsTheWindowsOwn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("w.setk330"));
    ASSERT_EQ(saveSetFile(awkwardRows, file, defaultSetFileSeed), QString());
    EXPECT_EQ(readRowsFile(file, defaultSetFileSeed).rows, awkwardRows);
    // And one of ours loads in the window's loader.
    const QString ours = dir.filePath(QStringLiteral("o.setk330"));
    // Both writers get the same rows and seed, and the files must match byte for byte. Any marker,
    // extra line or different order added by one writer would break this.
    ASSERT_EQ(writeRowsFile(ours, awkwardRows, nullptr, defaultSetFileSeed), QString());
    EXPECT_EQ(loadSetFile(ours, defaultSetFileSeed).rows, awkwardRows);
    EXPECT_EQ(test::readFile(ours), test::readFile(file));
}

// Each row knows the line it begins on, so a check can name it.
TEST(RowFiles, RowsKnowTheirLinesInEveryFormat)
{
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("rows.json"));
    test::writeFile(json, "{\n  \"model\": \"KR-330\",\n  \"parameters\": [\n"
                          "    {\"submenu\": \">\", \"command\": \"BKchr\", \"value\": \"25\"},\n"
                          "    {\"submenu\": \"x]\\\"{[\", \"command\": \"y\", \"value\": \"\"},\n\n"
                          "    {\n      \"submenu\": \">\", \"command\": \"MYcall\", \"value\": \"DL1ABC\"\n    }\n  ]\n}\n");
    const RowsRead fromJson = readRowsFile(json, defaultSetFileSeed);
    ASSERT_EQ(fromJson.error, QString());
    ASSERT_EQ(fromJson.rows.size(), 3);
    EXPECT_EQ(fromJson.rows[1].submenu, QStringLiteral("x]\"{["));
    EXPECT_EQ((QList<int>{fromJson.rows[0].line, fromJson.rows[1].line, fromJson.rows[2].line}), (QList<int>{4, 5, 7}));

    // Two lists of that name: the lines are not known rather than wrong.
    const QString twice = dir.filePath(QStringLiteral("twice.json"));
    test::writeFile(twice, "{\"parameters\": [],\n\"parameters\": [{\"submenu\": \">\", \"command\": \"A\", \"value\": \"1\"}]}");
    const RowsRead fromTwice = readRowsFile(twice, defaultSetFileSeed);
    for (const ParameterRow &row : fromTwice.rows)
        EXPECT_EQ(row.line, 0);

    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    test::writeFile(csv, "submenu,command,option,value\r\n>,BKchr,opt,25\r\n\r\n"
                         "PACket,APRS COmment,opt,\"two\r\nlines\"\n>,MYcall,opt,DL1ABC\r>,Listen,opt,1");
    const RowsRead fromCsv = readRowsFile(csv, defaultSetFileSeed);
    ASSERT_EQ(fromCsv.error, QString());
    ASSERT_EQ(fromCsv.rows.size(), 4);
    EXPECT_EQ(fromCsv.rows[1].value, QStringLiteral("two\r\nlines"));
    EXPECT_EQ((QList<int>{fromCsv.rows[0].line, fromCsv.rows[1].line, fromCsv.rows[2].line, fromCsv.rows[3].line}),
              (QList<int>{2, 4, 6, 7}));

    const QString set = dir.filePath(QStringLiteral("rows.setk330"));
    ASSERT_EQ(writeRowsFile(set, awkwardRows, nullptr, defaultSetFileSeed), QString());
    const RowsRead fromSet = readRowsFile(set, defaultSetFileSeed);
    ASSERT_EQ(fromSet.rows.size(), awkwardRows.size());
    EXPECT_EQ(fromSet.rows.last().line, awkwardRows.size());
}

// The extension in file selects the reader that gets the content. The content is a QByteArray and
// not a literal, so that a case can build it by size.
struct BadRowsCase
{
    const char *name;
    const char *file;
    QByteArray content;
    const char *errorPart;
};

void PrintTo(const BadRowsCase &c, std::ostream *out)
{
    *out << c.name;
}

class BadRowsFile : public ::testing::TestWithParam<BadRowsCase>
{
};

TEST_P(BadRowsFile, IsRefusedWithItsReason)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QLatin1String(GetParam().file));
    test::writeFile(file, GetParam().content);
    const RowsRead read = readRowsFile(file, defaultSetFileSeed);
    // The rows before the bad place must not be handed out either, since a caller could otherwise
    // write half a file to a modem.
    EXPECT_TRUE(read.rows.isEmpty());
    EXPECT_TRUE(read.error.contains(QLatin1String(GetParam().errorPart))) << read.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRowsFile,
    ::testing::Values(BadRowsCase{"CsvWithoutHeader", "a.csv", "BKchr,25\r\n", "does not begin with the line"},
                      BadRowsCase{"CsvShortLine", "a.csv", "submenu,command,option,value\r\n>,BKchr,opt\r\n", "line 2 has 3 fields"},
                      BadRowsCase{"CsvShortLineAfterALineBreakInAField", "a.csv",
                                  "submenu,command,option,value\r\n>,A,opt,\"1\n2\"\r\n>,BKchr,opt\r\n", "line 4 has 3 fields"},
                      BadRowsCase{"CsvOpenQuote", "a.csv", "submenu,command,option,value\r\n>,BKchr,opt,\"25\r\n", "not closed"},
                      BadRowsCase{"JsonBroken", "a.json", "{\"parameters\": [", "not JSON"},
                      BadRowsCase{"JsonWithoutParameters", "a.json", "{\"model\": \"KR-330\"}", "no \"parameters\" list"},
                      BadRowsCase{"JsonUnknownModel", "a.json", "{\"model\": \"KR-999\", \"parameters\": []}", "not known"},
                      BadRowsCase{"JsonValueNotText", "a.json", "{\"parameters\": [{\"submenu\": \">\", \"command\": \"X\", \"value\": [1]}]}",
                                  "parameter 1 has no text \"value\""},
                      BadRowsCase{"JsonTooLarge", "a.json", QByteArray(maxSetFileSize + 1, ' '), "larger than"},
                      BadRowsCase{"SetFileWrongKey", "a.setk330", "garbage that is no set file", "not a parameter set file"}),
    [](const ::testing::TestParamInfo<BadRowsCase> &p) { return std::string(p.param.name); });

TEST(RowFiles, AMissingFileOrAFolderIsRefused)
{
    QTemporaryDir dir;
    EXPECT_FALSE(readRowsFile(dir.filePath(QStringLiteral("none.json")), defaultSetFileSeed).error.isEmpty());
    EXPECT_TRUE(readRowsFile(dir.path() + QStringLiteral("/"), defaultSetFileSeed).rows.isEmpty());
    // The folder has an extension that is accepted, so the refusal has to come from the check for
    // a plain file and not from the name.
    QDir(dir.path()).mkdir(QStringLiteral("x.csv"));
    EXPECT_TRUE(readRowsFile(dir.filePath(QStringLiteral("x.csv")), defaultSetFileSeed).error.contains(QStringLiteral("not a plain file")));
}

TEST(FleetList, ReadsHostsPortsSerialPortsAndNames)
{
    const FleetList list = parseFleetList(QStringLiteral("# the club station\n"
                                                         "192.0.2.1 north\n"
                                                         "  192.0.2.2:4000   south  \n"
                                                         "\n"
                                                         "serial:/dev/ttyUSB0 bench\n"
                                                         "modem.local\n"
                                                         "[::1]:3001 six\n"
                                                         "serial:/dev/ttyACM1\n"));
    ASSERT_EQ(list.error, QString());
    ASSERT_EQ(list.entries.size(), 6);
    EXPECT_EQ(list.entries[0].name, QStringLiteral("north"));
    EXPECT_EQ(list.entries[0].target.text(), QStringLiteral("192.0.2.1:3000"));
    EXPECT_EQ(list.entries[0].line, 2);
    EXPECT_EQ(list.entries[1].target.port, 4000);
    EXPECT_EQ(list.entries[1].name, QStringLiteral("south"));
    EXPECT_EQ(list.entries[2].target.kind, clCom);
    EXPECT_EQ(list.entries[2].target.device, QStringLiteral("/dev/ttyUSB0"));
    // Without a name of its own, an entry is called by its address with the default port filled
    // in. A serial one takes only the last part of the device path, as ttyACM1 does below.
    EXPECT_EQ(list.entries[3].name, QStringLiteral("modem.local:3000"));
    // The brackets only separate an IPv6 address from its port and are not part of the host.
    EXPECT_EQ(list.entries[4].target.host, QStringLiteral("::1"));
    EXPECT_EQ(list.entries[4].target.port, 3001);
    EXPECT_EQ(list.entries[5].name, QStringLiteral("ttyACM1"));
}

struct BadFleetCase
{
    const char *name;
    const char *text;
    const char *errorPart;
};

void PrintTo(const BadFleetCase &c, std::ostream *out)
{
    *out << c.name;
}

class BadFleetList : public ::testing::TestWithParam<BadFleetCase>
{
};

// One bad line refuses the whole list. In the case NameTwice the first line is good, yet no entry
// may come back.
TEST_P(BadFleetList, IsRefusedNamingTheLine)
{
    const FleetList list = parseFleetList(QString::fromLatin1(GetParam().text));
    EXPECT_TRUE(list.entries.isEmpty());
    EXPECT_TRUE(list.error.contains(QLatin1String(GetParam().errorPart))) << list.error.toStdString();
}

// Repeats are found by what a line means, not by its spelling: a missing port equals 3000, host
// names ignore case, 0:0::1 is ::1, and a device path is resolved before it is compared. Names are
// compared as the file names they give, so hf#1 meets hf_1, and two long names that differ only in
// their last character are the same once cut. Port 65536 is one above the largest 16-bit number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadFleetList,
    ::testing::Values(BadFleetCase{"Empty", "# nothing\n\n", "lists no modem"},
                      BadFleetCase{"PortZero", "host:0\n", "line 1"},
                      BadFleetCase{"PortTooHigh", "a\nhost:65536\n", "line 2"},
                      BadFleetCase{"PortWithLeadingZero", "host:080\n", "line 1"},
                      BadFleetCase{"EmptyPort", "host:\n", "line 1"},
                      BadFleetCase{"ThreeWords", "host name extra\n", "line 1"},
                      BadFleetCase{"SerialWithoutDevice", "serial: x\n", "line 1"},
                      BadFleetCase{"BareIpv6", "::1\n", "line 1"},
                      BadFleetCase{"NameTwice", "a x\nb x\n", "line 2: the name \"x\" is given twice"},
                      BadFleetCase{"SameAddressTwice", "192.0.2.1 a\n\n192.0.2.1:3000 b\n",
                                   "line 3: 192.0.2.1:3000 is the modem of line 1 already"},
                      BadFleetCase{"SameHostInAnotherCase", "Modem.local:4000 a\nmodem.LOCAL:4000 b\n", "line 2: "},
                      BadFleetCase{"SameIpv6AddressWrittenAnotherWay", "[::1]:3001 a\n[0:0::1]:3001 b\n", "line 2: "},
                      BadFleetCase{"SameSerialDeviceTwice", "serial:/dev/ttyUSB0 a\nserial:/dev/../dev/ttyUSB0 b\n",
                                   "line 2: serial:/dev/../dev/ttyUSB0 is the modem of line 1 already"},
                      BadFleetCase{"NamesGivingTheSameFiles", "192.0.2.1 hf#1\n192.0.2.2 hf_1\n",
                                   "line 2: the name \"hf_1\" gives the same output files as the name on line 1 (\"hf_1\")"},
                      BadFleetCase{"NamesDifferingInCaseOnly", "192.0.2.1 North\n192.0.2.2 north\n", "line 2: the name"},
                      BadFleetCase{"LongNamesCutToTheSame",
                                   "192.0.2.1 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa1\n"
                                   "192.0.2.2 aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa2\n",
                                   "line 2: the name"}),
    [](const ::testing::TestParamInfo<BadFleetCase> &p) { return std::string(p.param.name); });

TEST(FleetList, NamesBecomeSafeFileNameParts)
{
    EXPECT_EQ(fileNamePart(QStringLiteral("site-1.north_A")), QStringLiteral("site-1.north_A"));
    // Each slash becomes an underscore, and a further one is put before the leading dot. The
    // result can neither climb out of the folder nor become a hidden file.
    EXPECT_EQ(fileNamePart(QStringLiteral("../etc/passwd")), QStringLiteral("_.._etc_passwd"));
    EXPECT_EQ(fileNamePart(QStringLiteral("a b/c:d")), QStringLiteral("a_b_c_d"));
    // An empty name still has to give something, or the parts of the file name around it would run
    // together.
    EXPECT_EQ(fileNamePart(QString()), QStringLiteral("_"));
    EXPECT_EQ(fileNamePart(QString(300, u'x')).size(), 64);
}

// A file name that fits every file system however long what the modem
// reports, and never one that is there already.
TEST(FleetList, OutputFilesAreShortAndNeverReplaceOneThatIsThere)
{
    QTemporaryDir dir;
    const QString serial(300, u'S');
    // The version holds an escape sequence, as a disturbed or odd modem might report. ESC and the
    // bracket each become an underscore, giving 2.16__2J, so listing the folder sends no control
    // codes to the terminal.
    const QString first = fleetOutputFile(dir.path(), QStringLiteral("north"), serial, QStringLiteral("2.16\x1b[2J"),
                                          QStringLiteral("20250301-140209"), QStringLiteral("setk330"));
    const QString name = QFileInfo(first).fileName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("north_") + QString(64, u'S') + QStringLiteral("_2.16__2J_20250301-140209")))
        << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral(".setk330")));
    // The limit counts bytes, not characters, so the name is measured in its encoded form. Here it
    // is 6 + 64 + 1 + 8 + 1 + 15 + 8 = 103.
    EXPECT_LE(QFile::encodeName(name).size(), 255);
    // The first name is now taken. The second call has the same arguments, so only a look into the
    // folder can tell it to add -2 between the time and the extension.
    test::writeFile(first, "the first modem's");
    ASSERT_TRUE(QFile::exists(first));
    const QString second = fleetOutputFile(dir.path(), QStringLiteral("north"), serial, QStringLiteral("2.16\x1b[2J"),
                                           QStringLiteral("20250301-140209"), QStringLiteral("setk330"));
    EXPECT_NE(second, first);
    EXPECT_TRUE(second.endsWith(QStringLiteral("_20250301-140209-2.setk330"))) << second.toStdString();
}

} // namespace
} // namespace z7::cli
