/*
 * Tests that parameter rows survive the way to a scrambled set file and back, and that whatever
 * the format cannot keep is refused whole. Plain CSV cells and the key stream are checked first;
 * then rows go through saveSetFile and loadSetFile in a temporary folder. Tests that need bytes
 * saveSetFile would not write make a plain file and pass it through scrambleFile, so the loader
 * sees exactly those bytes. An empty error text means success, and a refusal must come with no
 * rows and no stray file. The last group drives SetFileStore with scripted dialog answers and also
 * checks its table, dialogs and event log.
 */
#include "core/eventlog.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "modemcmd/modemdata.h"
#include "params/setfile.h"
#include "params/setfilestore.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "scratchmount.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace z7 {

// Stands outside the unnamed namespace because gtest looks PrintTo up in the namespace of the
// argument's type. With it, a failed row comparison shows readable cells, such as
// PACket|MYcall|opt|X, instead of raw bytes.
void PrintTo(const ParameterRow &row, std::ostream *out)
{
    *out << row.submenu.toStdString() << '|' << row.command.toStdString() << '|' << row.option.toStdString() << '|'
         << row.value.toStdString();
}

namespace {

// csvField is lenient: an index past the last field gives an empty string, and text without quotes
// is still split at its semicolon. loadSetFile is stricter and refuses such lines, so the two must
// not be taken for each other.
TEST(CsvField, ReadsEachQuotedField)
{
    const QString line = QStringLiteral("\"ADECoder\";\"All\";\"opt\";\"1\"");
    EXPECT_EQ(csvField(0, line), QStringLiteral("ADECoder"));
    EXPECT_EQ(csvField(1, line), QStringLiteral("All"));
    EXPECT_EQ(csvField(2, line), QStringLiteral("opt"));
    EXPECT_EQ(csvField(3, line), QStringLiteral("1"));
    EXPECT_EQ(csvField(4, line), QString());
    EXPECT_EQ(csvField(1, QStringLiteral("plain;text")), QStringLiteral("text"));
    EXPECT_EQ(csvField(0, QStringLiteral("  ")), QString());
}

// Quotes inside a cell are doubled, but one at the very end stays single. The cell a"b" is
// therefore written as "a""b"", where the last two quotes are the cell's own and the closing one.
TEST(CsvAppendField, TrimsQuotesAndJoins)
{
    QString line;
    csvAppendField(QStringLiteral(" >"), line);
    csvAppendField(QStringLiteral("BKchr "), line);
    csvAppendField(QStringLiteral("a\"b\""), line);
    EXPECT_EQ(line, QStringLiteral("\">\";\"BKchr\";\"a\"\"b\"\""));
}

// One cell as it is given to csvAppendField and as csvField reads it back. The two differ where
// the format loses something.
struct ValueCase
{
    const char *saved;
    const char *loaded;
};

void PrintTo(const ValueCase &c, std::ostream *out)
{
    *out << c.saved;
}

class QuotingTest : public ::testing::TestWithParam<ValueCase>
{
};

// Three cells go in first, so the value lands at index 3, where a set file keeps it. Reading field
// 1 as well shows that an odd value does not disturb the fields before it.
TEST_P(QuotingTest, ValueComesBackAsTheFormatGivesIt)
{
    QString line;
    for (const char *cell : {"PACket", "APRS COmment", "opt"})
        csvAppendField(QLatin1String(cell), line);
    csvAppendField(QLatin1String(GetParam().saved), line);
    EXPECT_EQ(csvField(3, line), QLatin1String(GetParam().loaded)) << line.toStdString();
    EXPECT_EQ(csvField(1, line), QStringLiteral("APRS COmment"));
}

// The value a";b comes back cut: it is written as "a"";b", and csvField ends the field at the
// first quote that a semicolon follows, leaving a". A semicolon with no quote before it, as in
// semi;colon, does not end a quoted field. loadSetFile does read such a value whole, because it
// knows that the fourth field is the last.
INSTANTIATE_TEST_SUITE_P(Values, QuotingTest,
                         ::testing::Values(ValueCase{"plain", "plain"}, ValueCase{"  padded  ", "padded"},
                                           ValueCase{"ends\"", "ends\""}, ValueCase{"\"begins", "\"begins"},
                                           ValueCase{"in\"side", "in\"side"}, ValueCase{"a\";b", "a\""},
                                           ValueCase{"semi;colon", "semi;colon"}, ValueCase{"", ""}));

// Scrambling is its own inverse, but only from the same starting point. Each call to nextKeyByte
// moves the stream on, so the round trip below builds a new KeyStream(7) for each direction; going
// on with a used one would give other key bytes.
TEST(KeyStream, GivesTheSameBytesForTheSameSeed)
{
    KeyStream stream(defaultSetFileSeed);
    QByteArray first;
    for (int i = 0; i < 8; ++i)
        first.append(static_cast<char>(stream.nextKeyByte()));
    // Pins the generator itself, not just its repeatability. If these bytes change, set files
    // saved earlier with this seed can no longer be read.
    EXPECT_EQ(first, QByteArray::fromHex("981d777545aee3e1"));
    KeyStream ones(1);
    EXPECT_EQ(ones.nextKeyByte(), 0xFF);
    const QByteArray plain = "\"ADECoder\";\"All\";\"opt\";\"1\"\r\n";
    EXPECT_EQ(KeyStream(7).scramble(KeyStream(7).scramble(plain)), plain);
    EXPECT_NE(KeyStream(7).scramble(plain), plain);
}

// gtest builds a new fixture for each test, so each starts with an empty temporary folder of its
// own, which is removed with the fixture.
class SetFileTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    // Finds plain files whose names end in ~tmp; folders and files with other names do not count.
    QStringList leftovers() const { return QDir(dir.path()).entryList({QStringLiteral("*~tmp")}, QDir::Files); }

    QTemporaryDir dir;
    // The cells have no blanks at their ends, so a load can be compared with this list directly.
    // The last value holds inner quotes, which makes the ordinary round trip cover the doubling as
    // well.
    const QList<ParameterRow> rows{
        {QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
        {QStringLiteral("ADECoder"), QStringLiteral("All"), QStringLiteral("opt"), QStringLiteral("1")},
        {QStringLiteral("PACket"), QStringLiteral("APRS COmment"), QStringLiteral("opt"), QStringLiteral("say \"hi\", ok")},
    };
};

// Nothing that varies, such as a time or a random start, may enter the file: equal rows and an
// equal seed give equal bytes. Scrambling keeps the length, so the file is exactly as long as its
// plain text and differs only in content.
TEST_F(SetFileTest, SavedRowsComeBackAndTwoSavesAreEqual)
{
    ASSERT_TRUE(saveSetFile(rows, path("a.setk330"), defaultSetFileSeed).isEmpty());
    ASSERT_TRUE(saveSetFile(rows, path("b.setk330"), defaultSetFileSeed).isEmpty());
    EXPECT_EQ(test::readFile(path("a.setk330")), test::readFile(path("b.setk330")));
    EXPECT_EQ(test::readFile(path("a.setk330")).size(), setFileText(rows).size());
    EXPECT_NE(test::readFile(path("a.setk330")), setFileText(rows));
    const SetFileLoad loaded = loadSetFile(path("a.setk330"), defaultSetFileSeed);
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.rows, rows);
    EXPECT_TRUE(leftovers().isEmpty());
}

// Each line ends in CR LF, the last one too. An empty list gives no text at all, not even a
// header, and a file of that form is refused when loaded.
TEST_F(SetFileTest, PlainTextIsFourQuotedFieldsPerLine)
{
    EXPECT_EQ(setFileText(rows.mid(1, 1)), QByteArray("\"ADECoder\";\"All\";\"opt\";\"1\"\r\n"));
    EXPECT_TRUE(setFileText({}).isEmpty());
}

// Loading is all or nothing. Cutting 5 bytes takes the letters ok, the closing quote and the line
// end from the last row; the two rows before it are still whole, yet they must not be returned.
TEST_F(SetFileTest, FilesThatAreNotSetFilesAreRefused)
{
    ASSERT_TRUE(saveSetFile(rows, path("good.setk330"), defaultSetFileSeed).isEmpty());
    const QByteArray good = test::readFile(path("good.setk330"));
    test::writeFile(path("cut.setk330"), good.left(good.size() - 5));
    test::writeFile(path("text.setk330"), "just some text\r\nthat is not scrambled\r\n");
    test::writeFile(path("empty.setk330"), QByteArray());
    for (const char *name : {"cut.setk330", "text.setk330", "empty.setk330"}) {
        const SetFileLoad loaded = loadSetFile(path(name), defaultSetFileSeed);
        EXPECT_FALSE(loaded.error.isEmpty()) << name;
        EXPECT_TRUE(loaded.rows.isEmpty()) << name;
    }
    // A seed that differs in a single bit has to fail as well. Nothing in the file names its seed,
    // so a wrong one shows only in text that does not parse.
    EXPECT_FALSE(loadSetFile(path("good.setk330"), defaultSetFileSeed ^ 1).error.isEmpty());
    EXPECT_EQ(loadSetFile(path("missing.setk330"), defaultSetFileSeed).error, QStringLiteral("Input Datei nicht gefunden..."));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The same short line is given to both readers. csvField fills the gaps with empty strings, while
// loadSetFile wants exactly four fields and refuses the file instead of making up a row with an
// empty option and value.
TEST_F(SetFileTest, LinesWithFewerFieldsGiveEmptyFieldsButNoRow)
{
    const QString line = QStringLiteral("\"PACket\";\"MYcall\"");
    EXPECT_EQ(csvField(1, line), QStringLiteral("MYcall"));
    EXPECT_TRUE(csvField(2, line).isEmpty());
    EXPECT_TRUE(csvField(3, line).isEmpty());
    test::writeFile(path("short.plain"), line.toLatin1() + "\r\n");
    ASSERT_TRUE(scrambleFile(path("short.plain"), path("short.setk320"), defaultSetFileSeed).isEmpty());
    const SetFileLoad loaded = loadSetFile(path("short.setk320"), defaultSetFileSeed);
    EXPECT_FALSE(loaded.error.isEmpty());
    EXPECT_TRUE(loaded.rows.isEmpty());
}

// Every value the table can hold comes back as it was saved (trimmed at
// both ends, as the format is).
TEST_F(SetFileTest, ControlAndLatin1CharactersComeBack)
{
    // Several values finish with the word end so that the control characters before it are not at
    // the edge, where saving would trim them. The value x";"y";z" looks like field separators, but
    // it is allowed because it is in the last field; the same text in another column would be
    // refused.
    const QList<ParameterRow> odd{
        {QStringLiteral("PACket"), QStringLiteral("APRS COmment"), QStringLiteral("opt"), QStringLiteral("tab\there")},
        {QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"), QStringLiteral("del\x7f and \x01\x1b\x1f end")},
        {QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"),
         QStringLiteral("\u00e9\u00e8\u00df\u00ff\u00a0\u0080\u009f end")},
        {QStringLiteral("PACket"), QStringLiteral("CText"), QStringLiteral("opt"), QStringLiteral("x\";\"y\";z\"")},
        {QStringLiteral("PACket"), QStringLiteral("DText"), QStringLiteral("opt"), QStringLiteral("\"\"")},
        {QStringLiteral("A\"\"B\""), QStringLiteral("Q\"uote\""), QStringLiteral("o\"pt\""), QStringLiteral("\"")},
        {QStringLiteral("PACket"), QStringLiteral("EText"), QStringLiteral("opt"), QStringLiteral("\tpadded\x7f ")},
    };
    ASSERT_TRUE(setFileRefusal(odd).isEmpty()) << setFileRefusal(odd).toStdString();
    ASSERT_TRUE(saveSetFile(odd, path("odd.setk330"), defaultSetFileSeed).isEmpty());
    const SetFileLoad loaded = loadSetFile(path("odd.setk330"), defaultSetFileSeed);
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    QList<ParameterRow> expected = odd;
    expected.last().value = QStringLiteral("padded\x7f");   // DEL is no blank: only the TAB and the blank go
    EXPECT_EQ(loaded.rows, expected);
}

// A cell that no set file can keep is refused at save, naming its row;
// nothing is written.
struct RefusalCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    // Inserted as the second row of a good table, which is why the messages speak of Row 2.
    ParameterRow row;
    // The whole message in UTF-8, since it may quote a character that has no Latin-1 code.
    const char *message;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

// Adds the parameter through WithParamInterface because SetFileTest already derives from
// testing::Test; TestWithParam would bring in a second copy of that base.
class SetFileRefusalTest : public SetFileTest, public ::testing::WithParamInterface<RefusalCase>
{
};

// The bad row stands between good ones, so a save that wrote rows as it checked them would leave a
// partial file behind. Index 1 in the list is Row 2 in the message, which counts from one.
TEST_P(SetFileRefusalTest, SaveRefusesTheRowAndWritesNothing)
{
    QList<ParameterRow> table = rows;
    table.insert(1, GetParam().row);
    const QString error = saveSetFile(table, path("refused.setk330"), defaultSetFileSeed);
    EXPECT_EQ(error, QString::fromUtf8(GetParam().message));
    EXPECT_FALSE(QFile::exists(path("refused.setk330")));
    EXPECT_TRUE(leftovers().isEmpty());
}

// With the Command B";Text the line would hold "B"";Text", and a reader would end the field at the
// first quote followed by a semicolon, giving B" and shifting the rest. Such a cell is refused in
// any column but Value. Where a cell holds several characters without an 8-bit code, the message
// names the first.
INSTANTIATE_TEST_SUITE_P(
    Cells, SetFileRefusalTest,
    ::testing::Values(
        RefusalCase{"LineBreak",
                    {QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"), QStringLiteral("one\r\ntwo")},
                    "Row 2 (PACket / BText) cannot be saved in a set file: its Value holds a line break. Nothing was saved."},
        RefusalCase{"LoneLineFeed",
                    {QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"), QStringLiteral("one\ntwo")},
                    "Row 2 (PACket / BText) cannot be saved in a set file: its Value holds a line break. Nothing was saved."},
        RefusalCase{"NoLatin1Byte",
                    {QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"), QStringLiteral("\u0141od\u017a")},
                    "Row 2 (PACket / MYcall) cannot be saved in a set file: its Value holds \"Ł\", a character without an "
                    "8-bit code. Nothing was saved."},
        RefusalCase{"QuoteBeforeSemicolonOutsideTheValue",
                    {QStringLiteral("PACket"), QStringLiteral("B\";Text"), QStringLiteral("opt"), QStringLiteral("1")},
                    "Row 2 (PACket / B\";Text) cannot be saved in a set file: its Command holds a double quote before a "
                    "semicolon. Nothing was saved."}),
    [](const ::testing::TestParamInfo<RefusalCase> &param) { return std::string(param.param.name); });

// Lines made by hand or by a fuzzer: either the four fields are read
// exactly or the whole file is refused and no row comes back.
struct CraftedCase
{
    // Plain text of one line without its line end, which the test adds. As a C string it cannot
    // hold a zero byte.
    const char *line;
    // The row the line must give, or nullopt when the whole file must be refused.
    std::optional<ParameterRow> row;
};

void PrintTo(const CraftedCase &c, std::ostream *out)
{
    *out << c.line;
}

class CraftedLineTest : public SetFileTest, public ::testing::WithParamInterface<CraftedCase>
{
};

// A good line stands on either side of the crafted one. A refusal must therefore drop a row that
// was already read, and an accepted line must leave its neighbours alone: three rows, with the
// crafted one at index 1.
TEST_P(CraftedLineTest, LineIsReadExactlyOrTheFileIsRefused)
{
    const QByteArray good = "\"ADECoder\";\"All\";\"opt\";\"1\"\r\n";
    test::writeFile(path("crafted.plain"), good + QByteArray(GetParam().line) + "\r\n" + good);
    ASSERT_TRUE(scrambleFile(path("crafted.plain"), path("crafted.setk330"), defaultSetFileSeed).isEmpty());
    const SetFileLoad loaded = loadSetFile(path("crafted.setk330"), defaultSetFileSeed);
    if (!GetParam().row) {
        EXPECT_FALSE(loaded.error.isEmpty());
        EXPECT_TRUE(loaded.rows.isEmpty());
        return;
    }
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.rows.size(), 3);
    EXPECT_EQ(loaded.rows[1], *GetParam().row);
}

// Takes the text as Latin-1, so each byte becomes one character, just as in a set file.
ParameterRow row(const char *submenu, const char *command, const char *option, const char *value)
{
    return {QLatin1String(submenu), QLatin1String(command), QLatin1String(option), QLatin1String(value)};
}

// A line is accepted only if csvAppendField could have written it. MY followed by four quotes
// reads as MY"": one doubled quote, one single quote at the end, and the closing one. Four quotes
// alone are refused, because a cell of one quote is written with three and a cell of two with
// five. A cell with a blank or \x01 at its edge is refused since saving would have trimmed it,
// while DEL is not trimmed and is accepted.
INSTANTIATE_TEST_SUITE_P(
    Lines, CraftedLineTest,
    ::testing::Values(
        CraftedCase{"\"PACket\";\"MYcall\"\";\"opt\";\"X\"", row("PACket", "MYcall\"", "opt", "X")},
        CraftedCase{"\"PA\"\"Cket\"\";\"MY\"\"\"\";\"opt\";\"X\"", row("PA\"Cket\"", "MY\"\"", "opt", "X")},
        CraftedCase{"\"a\";\"b\";\"c\";\"x\"\";y\"", row("a", "b", "c", "x\";y")},
        CraftedCase{"\"a\";\"b\";\"c\";\"tab\there\x7f\"", row("a", "b", "c", "tab\there\x7f")},
        CraftedCase{"\"a\";\"b\";\"c\";\"\"", row("a", "b", "c", "")},
        CraftedCase{"\"ADECoder\"", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\"", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\";\"d\";\"e\"", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\";\"d\";", std::nullopt},
        CraftedCase{"a;b;c;d", std::nullopt},
        CraftedCase{"\"a\"b\";\"c\";\"d\";\"e\"", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\";\"d", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\";\"\"\"\"", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\";\"d\"x", std::nullopt},
        CraftedCase{"\"a\" ;\"b\";\"c\";\"d\"", std::nullopt},
        CraftedCase{"\"a\";\" b\";\"c\";\"d\"", std::nullopt},
        CraftedCase{"\"a\";\"b\";\"c\";\"d\x01\"", std::nullopt},
        CraftedCase{"", std::nullopt}));

// Random rows of the characters the format cares about: the save either
// refuses them, naming a row, or they load back as the table holds them.
TEST_F(SetFileTest, RandomRowsLoadBackOrAreRefused)
{
    // A fixed start makes each run try the same rows, so a failure can be repeated. The arithmetic
    // is unsigned and wraps at 32 bits by design.
    quint32 seed = 4711;
    auto step = [&seed] {
        seed = seed * 1664525U + 1013904223U;
        // The low bits of such a generator repeat after very few steps, so they are dropped before
        // the callers take a remainder.
        return seed >> 8;
    };
    // The literal is split after \x7f because a and b are hex digits and would otherwise be read
    // as part of the escape. The quote and the semicolon are listed twice, so each comes up in 2
    // of 11 picks.
    const QString common = QStringLiteral("\"\";; \t\x7f" "ab\u00e9\u00ff");
    // Each of these makes a row impossible to save, so they are mixed in thinly; otherwise almost
    // no table would get through.
    const QString rare = QStringLiteral("\r\n\u0142");
    auto pick = [&step](const QString &from) { return from[static_cast<qsizetype>(step() % static_cast<quint32>(from.size()))]; };
    // A cell has 0 to 6 characters, and about one character in fifty comes from the rare set.
    // Empty cells are part of the trial.
    auto cell = [&] {
        QString text;
        for (quint32 n = step() % 7; n > 0; --n)
            text += step() % 50 == 0 ? pick(rare) : pick(common);
        return text;
    };
    int saved = 0;
    for (int i = 0; i < 400; ++i) {
        // Braces evaluate their items from left to right, so the sequence of random steps, and
        // with it the rows, is the same with each compiler.
        const QList<ParameterRow> table{{cell(), cell(), cell(), cell()}, {cell(), cell(), cell(), cell()}};
        // The same file name is used in each round, so a later save also has to replace the file
        // of an earlier one.
        const QString error = saveSetFile(table, path("random.setk330"), defaultSetFileSeed);
        if (!error.isEmpty()) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Row "))) << error.toStdString();
            continue;
        }
        ++saved;
        const SetFileLoad loaded = loadSetFile(path("random.setk330"), defaultSetFileSeed);
        ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
        QList<ParameterRow> expected;
        // Saving trims the cells, so the comparison is with the trimmed cells and not with what
        // was generated.
        for (const ParameterRow &r : table)
            expected.append({trimControls(r.submenu), trimControls(r.command), trimControls(r.option), trimControls(r.value)});
        EXPECT_EQ(loaded.rows, expected);
    }
    // Guards the test itself: with no saves or no refusals, one of the two branches above would
    // never have been tried.
    EXPECT_GT(saved, 50);
    EXPECT_LT(saved, 400);
}

// The rows are good here, so the failure comes from the target alone, and the cleanup has to work
// on that path too.
TEST_F(SetFileTest, FailedSaveLeavesNoTemporaryFile)
{
    QDir().mkpath(path("taken.setk330"));   // a folder where the file should go
    EXPECT_FALSE(saveSetFile(rows, path("taken.setk330"), defaultSetFileSeed).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

// What a set file on disk holds, before scrambling.
class PlainSetFileTest : public SetFileTest
{
protected:
    // Makes a set file from any bytes, including those saveSetFile would refuse, and returns its
    // full path. The check is an EXPECT because gtest's ASSERT macros return without a value and
    // do not compile in a function that returns one.
    QString scrambled(const char *name, const QByteArray &plain)
    {
        test::writeFile(path("plain"), plain);
        EXPECT_TRUE(scrambleFile(path("plain"), path(name), defaultSetFileSeed).isEmpty());
        // Removed so that the folder holds just the scrambled file.
        QFile::remove(path("plain"));
        return path(name);
    }
};

// Set files are 8-bit text, read one byte per character whatever their first
// bytes: a byte-order mark at the start is refused by name.
struct ByteOrderMarkCase
{
    QStringConverter::Encoding encoding;
    // The name as the error message gives it, hyphen included.
    const char *name;
};

void PrintTo(const ByteOrderMarkCase &c, std::ostream *out)
{
    *out << c.name;
}

class ByteOrderMarkTest : public PlainSetFileTest, public ::testing::WithParamInterface<ByteOrderMarkCase>
{
};

TEST_P(ByteOrderMarkTest, FileThatBeginsWithOneIsRefused)
{
    // As a text editor saves a set file's plain text with a byte-order mark.
    QStringEncoder encoder(GetParam().encoding, QStringEncoder::Flag::WriteBom);
    // The plain text is bytes, so it is widened as Latin-1 before it is encoded again. The added
    // row holds \xe9, which UTF-8 writes as two bytes, so the text is not pure ASCII even in that
    // encoding.
    const QByteArray plain = encoder.encode(QString::fromLatin1(setFileText(rows) + "\"PACket\";\"MYcall\";\"opt\";\"\xe9\"\r\n"));
    const QString name = scrambled("marked.setk330", plain);
    const SetFileLoad loaded = loadSetFile(name, defaultSetFileSeed);
    EXPECT_EQ(loaded.error, QStringLiteral("%1 begins with a %2 byte-order mark: parameter set files are 8-bit text "
                                           "without one, so this file was not saved by this program. The parameter "
                                           "table was not changed.")
                                .arg(name, QLatin1String(GetParam().name)));
    EXPECT_TRUE(loaded.rows.isEmpty());
}

// The UTF-32LE mark, FF FE 00 00, begins with the UTF-16LE mark, FF FE. A loader that tried the
// shorter one first would name the wrong encoding, and these two cases would show it.
INSTANTIATE_TEST_SUITE_P(Marks, ByteOrderMarkTest,
                         ::testing::Values(ByteOrderMarkCase{QStringConverter::Utf8, "UTF-8"},
                                           ByteOrderMarkCase{QStringConverter::Utf16LE, "UTF-16LE"},
                                           ByteOrderMarkCase{QStringConverter::Utf16BE, "UTF-16BE"},
                                           ByteOrderMarkCase{QStringConverter::Utf32LE, "UTF-32LE"},
                                           ByteOrderMarkCase{QStringConverter::Utf32BE, "UTF-32BE"}),
                         [](const ::testing::TestParamInfo<ByteOrderMarkCase> &param) {
                             // gtest does not allow a hyphen in a test name, so UTF-16LE becomes
                             // UTF16LE here.
                             return QString::fromLatin1(param.param.name).remove(u'-').toStdString();
                         });

// Whatever loads saves back to the same bytes: every byte value in a cell,
// byte-order marks inside cells and runs of quotes included.
TEST_F(PlainSetFileTest, WhatLoadsSavesBackByteForByte)
{
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) {
        // CR and LF end a line and cannot stand in a cell, which leaves 254 byte values. The quote
        // is added doubled, as the format writes it, and counts as one character once loaded.
        if (b != '\r' && b != '\n')
            everyByte += b == '"' ? QByteArray("\"\"") : QByteArray(1, static_cast<char>(b));
    }
    // The x at each end keeps the blanks and control characters away from the edges, where the
    // loader would refuse them. The second row's marks are ordinary cell text because the file
    // itself begins with a quote. The third row covers quote runs of different lengths.
    const QByteArray plain = "\"PACket\";\"BText\";\"opt\";\"x" + everyByte + "x\"\r\n"
                             "\"\xef\xbb\xbf\";\"\xff\xfe\";\"\xfe\xff\";\"\xef\xbb\xbf\"\"\xff\xfex\"\r\n"
                             "\"a\"\"\"\"b\"\";\"\"\";\"x\";\"\"\"\"\"\"\"\r\n";
    const QString original = scrambled("original.setk330", plain);
    const SetFileLoad loaded = loadSetFile(original, defaultSetFileSeed);
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    ASSERT_EQ(loaded.rows.size(), 3);
    EXPECT_EQ(loaded.rows[0].value.size(), 2 + 254);
    // The three bytes of a UTF-8 mark load as three characters, one for each byte, and are not
    // decoded.
    EXPECT_EQ(loaded.rows[1].submenu, QStringLiteral("\u00ef\u00bb\u00bf"));
    EXPECT_EQ(loaded.rows[2], (ParameterRow{QStringLiteral("a\"\"b\""), QStringLiteral("\""), QStringLiteral("x"),
                                            QStringLiteral("\"\"\"")}));
    ASSERT_TRUE(saveSetFile(loaded.rows, path("again.setk330"), defaultSetFileSeed).isEmpty());
    EXPECT_EQ(test::readFile(path("again.setk330")), test::readFile(original));
}

// Quotes are doubled and undoubled in one pass: long runs of them come back.
TEST_F(SetFileTest, LongRunsOfQuotesComeBack)
{
    // The 200,000 quotes of the last field take 399,999 bytes, as all but the final one are
    // doubled. With the other long cells the file comes to about 720,000 bytes, still below
    // maxSetFileSize, so the size check does not step in.
    const QList<ParameterRow> quotes{
        {QStringLiteral("PACket"), QString(100000, u'"') + u'x', QStringLiteral("opt"), QString(200000, u'"')},
        {QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"), QStringLiteral("a\"\"b").repeated(20000)},
    };
    ASSERT_TRUE(saveSetFile(quotes, path("quotes.setk330"), defaultSetFileSeed).isEmpty());
    const SetFileLoad loaded = loadSetFile(path("quotes.setk330"), defaultSetFileSeed);
    ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.rows, quotes);
}

TEST_F(PlainSetFileTest, LineOfQuotePairsIsRefused)
{
    // An even run of quotes is no field csvAppendField writes: its last pair
    // would stand for two quotes.
    const QString name = scrambled("pairs.setk330", "\"a\";\"b\";\"c\";\"" + QByteArray(400000, '"') + "\"\r\n");
    const SetFileLoad loaded = loadSetFile(name, defaultSetFileSeed);
    EXPECT_TRUE(loaded.error.contains(QStringLiteral("is not a parameter set file"))) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.rows.isEmpty());
}

// A set file is at most maxSetFileSize bytes: a larger one is refused before
// it is read.
TEST_F(PlainSetFileTest, FileUpToTheLimitLoadsAndALargerOneIsRefused)
{
    const QByteArray head = "\"PACket\";\"BText\";\"opt\";\"";
    // The 3 bytes are the closing quote, CR and LF. The head takes 24, so the value has 1048576 -
    // 24 - 3 = 1048549 characters and the file is exactly at the limit.
    const QByteArray fill(maxSetFileSize - head.size() - 3, 'v');
    const SetFileLoad full = loadSetFile(scrambled("full.setk330", head + fill + "\"\r\n"), defaultSetFileSeed);
    ASSERT_TRUE(full.error.isEmpty()) << full.error.toStdString();
    ASSERT_EQ(full.rows.size(), 1);
    EXPECT_EQ(full.rows[0].value.size(), fill.size());
    EXPECT_TRUE(saveSetFile(full.rows, path("again.setk330"), defaultSetFileSeed).isEmpty());
    EXPECT_EQ(QFileInfo(path("again.setk330")).size(), maxSetFileSize);

    // One more character makes 1048577 bytes, so the limit is tested on both sides without a gap.
    QList<ParameterRow> larger = full.rows;
    larger[0].value += u'v';
    EXPECT_EQ(saveSetFile(larger, path("larger.setk330"), defaultSetFileSeed),
              QStringLiteral("The parameter table is too large for a set file (1048577 bytes; a set file holds at "
                             "most 1048576 bytes). Nothing was saved."));
    EXPECT_FALSE(QFile::exists(path("larger.setk330")));

    // This file is neither scrambled nor valid, but the message speaks of its size: the size is
    // judged before the content.
    test::writeFile(path("quotes.setk330"), QByteArray(2 * 1024 * 1024, '"'));
    const SetFileLoad quotes = loadSetFile(path("quotes.setk330"), defaultSetFileSeed);
    EXPECT_EQ(quotes.error, QStringLiteral("%1 is too large for a parameter set file (2097152 bytes; a set file holds "
                                           "at most 1048576 bytes). The parameter table was not changed.")
                                .arg(path("quotes.setk330")));
    EXPECT_TRUE(quotes.rows.isEmpty());

}

// A device or a pipe chosen in the open dialog is refused before it is
// opened: one need not end, the other would keep the open waiting.
TEST_F(SetFileTest, OnlyPlainFilesAreRead)
{
    // Nothing opens this pipe for writing, so a loader that opened it for reading in the usual way
    // would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(QFile::encodeName(path("pipe.setk330")).constData(), 0600), 0);
    QDir().mkpath(path("folder.setk330"));
    for (const QString &name : {QStringLiteral("/dev/zero"), path("pipe.setk330"), path("folder.setk330")}) {
        const SetFileLoad loaded = loadSetFile(name, defaultSetFileSeed);
        EXPECT_EQ(loaded.error, QStringLiteral("%1 is not a parameter set file: it is a folder, a device or a pipe. The "
                                               "parameter table was not changed.")
                                    .arg(name));
        EXPECT_TRUE(loaded.rows.isEmpty());
    }
}

// Loading reads the file in memory; saving writes the chosen file only.
TEST_F(SetFileTest, NothingBesideTheFileIsWrittenOrRemoved)
{
    ASSERT_TRUE(saveSetFile(rows, path("a.setk330"), defaultSetFileSeed).isEmpty());
    // A file of the user's may happen to have this name. Neither loading nor saving a.setk330 may
    // use it as a work file or clear it away.
    test::writeFile(path("a.setk330~tmp"), "someone else's file");
    EXPECT_EQ(loadSetFile(path("a.setk330"), defaultSetFileSeed).rows, rows);
    ASSERT_TRUE(saveSetFile(rows, path("a.setk330"), defaultSetFileSeed).isEmpty());
    EXPECT_EQ(test::readFile(path("a.setk330~tmp")), QByteArray("someone else's file"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{QStringLiteral("a.setk330"), QStringLiteral("a.setk330~tmp")}));
}

TEST_F(SetFileTest, SetFileOnAReadOnlyMediumLoads)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("medium")));
    ASSERT_TRUE(saveSetFile(rows, path("medium/a.setk330"), defaultSetFileSeed).isEmpty());
    // Mounted after the save, which needs to write there. The object must live to the end of the
    // test, as its destructor unmounts; being a local, it goes before the fixture removes the
    // temporary folder.
    const auto readOnly = test::ScratchMount::readOnly(path("medium"));
    if (!readOnly)
        GTEST_SKIP() << "this system allows no mount of a test's own";
    // Proves that writing really fails in the folder. Without this, a mount that did nothing would
    // let the load below pass and show nothing.
    QFile probe(path("medium/probe"));
    ASSERT_FALSE(probe.open(QIODevice::WriteOnly));

    const SetFileLoad loaded = loadSetFile(path("medium/a.setk330"), defaultSetFileSeed);
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    EXPECT_EQ(loaded.rows, rows);
    // Only the start and the end of the message are fixed; the text between them is the system's
    // own reason.
    const QString error = saveSetFile(rows, path("medium/b.setk330"), defaultSetFileSeed);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create %1: ").arg(path("medium/b.setk330")))) << error.toStdString();
    EXPECT_TRUE(error.endsWith(QStringLiteral(". Nothing was saved.")));
}

// A save that fails part way (the disk is full) leaves the file it was to
// replace as it was, and nothing beside it.
TEST_F(SetFileTest, FailedWriteKeepsTheFileItWasToReplace)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("small")));
    const auto small = test::ScratchMount::smallFileSystem(path("small"), 64 * 1024);
    if (!small)
        GTEST_SKIP() << "this system allows no mount of a test's own";
    // The file to be replaced has to be saved while there is still room.
    ASSERT_TRUE(saveSetFile(rows, path("small/a.setk330"), defaultSetFileSeed).isEmpty());
    const QByteArray before = test::readFile(path("small/a.setk330"));
    QFile filler(path("small/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // QFile buffers what it is given, so write alone can report success on a full disk. The flush
    // after each block brings the error out and ends the loop.
    while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
    }
    filler.close();

    QList<ParameterRow> more = rows;
    // Makes the new file about 20,000 bytes longer than the old one, more than is left once the
    // filler has taken the space.
    more.append({QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"), QString(20000, u'x')});
    const QString error = saveSetFile(more, path("small/a.setk330"), defaultSetFileSeed);
    // The message says write, not create: a new file can still be opened on the full file system,
    // and the failure comes with its data. This is a different path from that of the read-only
    // folder.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot write %1: ").arg(path("small/a.setk330")))) << error.toStdString();
    EXPECT_EQ(test::readFile(path("small/a.setk330")), before);
    EXPECT_EQ(QDir(path("small")).entryList(QDir::Files), (QStringList{QStringLiteral("a.setk330"), QStringLiteral("filler")}));
    EXPECT_EQ(loadSetFile(path("small/a.setk330"), defaultSetFileSeed).rows, rows);
}

// The order of the members matters: C++ builds them as declared, and link and store are built from
// those above them. The store must stay last, so that it is also destroyed first.
class SetFileStoreTest : public SetFileTest
{
protected:
    EventLog log;
    test::ScriptedDialogs dialogs;
    ModemLink link{log, dialogs};
    TModemData record;
    ParameterTable table;
    SetFileStore store{table, link, record, dialogs, log, dir.path() + QStringLiteral("/settings/"), defaultSetFileSeed};
};

// With no rows, saving ends before a file name is asked for.
TEST_F(SetFileStoreTest, EmptyTableIsNotSaved)
{
    store.saveParameters();
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
}

// The three good rows come first, so the bad one is Row 4. A file answer is waiting, so if the
// dialog did open the save could go on, and the missing request and file would show it. The reason
// must reach both the error dialog and the event log.
TEST_F(SetFileStoreTest, RowThatCannotBeSavedIsNamedBeforeAnyDialog)
{
    QList<ParameterRow> withBreak = rows;
    withBreak.append({QStringLiteral("PACket"), QStringLiteral("MYcall"), QStringLiteral("opt"), QStringLiteral("a\nb")});
    table.setRows(withBreak);
    dialogs.fileAnswers = {path("x.setk330")};
    store.saveParameters();
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
    ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).first().startsWith(QStringLiteral("Row 4 (PACket / MYcall)")));
    EXPECT_TRUE(test::eventMessages(log).first().startsWith(QStringLiteral("1SAVE PARAMETERS: Row 4 ")));
    EXPECT_FALSE(QFile::exists(path("x.setk330")));
}

TEST_F(SetFileStoreTest, TableTooLargeForASetFileIsRefusedBeforeAnyDialog)
{
    // The value alone has as many characters as a whole set file may have bytes, so the quotes and
    // the other fields put the table over the limit.
    table.setRows({{QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"),
                    QString(static_cast<qsizetype>(maxSetFileSize), u'v')}});
    dialogs.fileAnswers = {path("x.setk330")};
    store.saveParameters();
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
    ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1);
    EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).first().startsWith(
        QStringLiteral("The parameter table is too large for a set file")));
    EXPECT_FALSE(QFile::exists(path("x.setk330")));
}

TEST_F(SetFileStoreTest, DialogsOfferTheModelsFilesInSettings)
{
    // The model code decides which suffix and filter the dialog gets, so it is set before the
    // save; 9 leads to .setk320.
    record.bytKvtTyp = 9;
    table.setRows(rows);
    dialogs.fileAnswers = {path("x.setk320")};
    store.saveParameters();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("KR-320 setting file|*.setk320"));
    EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, QStringLiteral(".setk320"));
    EXPECT_EQ(dialogs.fileRequests[0].folder, dir.path() + QStringLiteral("/settings/"));
    EXPECT_TRUE(QFile::exists(path("x.setk320")));
}

// The scripted answers are used up in order: a damaged file, a missing one, then a good one. Each
// failure gives one error dialog and one log line and leaves the table alone, hence two of each
// before the third load.
TEST_F(SetFileStoreTest, LoadReplacesTheRowsOnlyWhenTheFileIsGood)
{
    ASSERT_TRUE(saveSetFile(rows, path("good.setk330"), defaultSetFileSeed).isEmpty());
    test::writeFile(path("bad.setk330"), "garbage");
    table.setRows({{QStringLiteral(">"), QStringLiteral("ANotch"), QStringLiteral("opt"), QStringLiteral("0")}});
    // Read back from the table instead of comparing with the list passed in, because the table may
    // order its rows itself.
    const QList<ParameterRow> before = table.rows();
    dialogs.fileAnswers = {path("bad.setk330"), path("missing.setk330"), path("good.setk330")};
    store.loadParameters();
    store.loadParameters();
    EXPECT_EQ(table.rows(), before);
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")).size(), 2);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(test::eventMessages(log).first().startsWith(QStringLiteral("1LOAD PARAMETERS: ")));
    store.loadParameters();
    // Three rows and no ANotch: a good load replaces the old rows and does not add to them.
    EXPECT_EQ(table.rows().size(), 3);
    EXPECT_EQ(table.rows()[0].command, QStringLiteral("BKchr"));   // ">" sorts first
    EXPECT_EQ(table.rows()[1].submenu, QStringLiteral("ADECoder"));
}

} // namespace
} // namespace z7
