#include "core/eventlog.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "params/setfile.h"
#include "params/setfilestore.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/testutil.h"

#include <gtest/gtest.h>

namespace z7 {

void PrintTo(const ParameterRow &row, std::ostream *out)
{
    *out << row.submenu.toStdString() << '|' << row.command.toStdString() << '|' << row.option.toStdString() << '|'
         << row.value.toStdString();
}

namespace {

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

TEST(CsvAppendField, TrimsQuotesAndJoins)
{
    QString line;
    csvAppendField(QStringLiteral(" >"), line);
    csvAppendField(QStringLiteral("BKchr "), line);
    csvAppendField(QStringLiteral("a\"b\""), line);
    EXPECT_EQ(line, QStringLiteral("\">\";\"BKchr\";\"a\"\"b\"\""));
}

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

TEST_P(QuotingTest, ValueComesBackAsTheFormatGivesIt)
{
    QString line;
    for (const char *cell : {"PACket", "APRS COmment", "opt"})
        csvAppendField(QLatin1String(cell), line);
    csvAppendField(QLatin1String(GetParam().saved), line);
    EXPECT_EQ(csvField(3, line), QLatin1String(GetParam().loaded)) << line.toStdString();
    EXPECT_EQ(csvField(1, line), QStringLiteral("APRS COmment"));
}

INSTANTIATE_TEST_SUITE_P(Values, QuotingTest,
                         ::testing::Values(ValueCase{"plain", "plain"}, ValueCase{"  padded  ", "padded"},
                                           ValueCase{"ends\"", "ends\""}, ValueCase{"\"begins", "\"begins"},
                                           ValueCase{"in\"side", "in\"side"}, ValueCase{"a\";b", "a\""},
                                           ValueCase{"semi;colon", "semi;colon"}, ValueCase{"", ""}));

TEST(KeyStream, GivesTheSameBytesForTheSameSeed)
{
    KeyStream stream(defaultSetFileSeed);
    QByteArray first;
    for (int i = 0; i < 8; ++i)
        first.append(static_cast<char>(stream.nextKeyByte()));
    EXPECT_EQ(first, QByteArray::fromHex("981d777545aee3e1"));
    KeyStream ones(1);
    EXPECT_EQ(ones.nextKeyByte(), 0xFF);
    const QByteArray plain = "\"ADECoder\";\"All\";\"opt\";\"1\"\r\n";
    EXPECT_EQ(KeyStream(7).scramble(KeyStream(7).scramble(plain)), plain);
    EXPECT_NE(KeyStream(7).scramble(plain), plain);
}

class SetFileTest : public ::testing::Test
{
protected:
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    QStringList leftovers() const { return QDir(dir.path()).entryList({QStringLiteral("*~tmp")}, QDir::Files); }

    QTemporaryDir dir;
    const QList<ParameterRow> rows{
        {QStringLiteral(">"), QStringLiteral("BKchr"), QStringLiteral("opt"), QStringLiteral("25")},
        {QStringLiteral("ADECoder"), QStringLiteral("All"), QStringLiteral("opt"), QStringLiteral("1")},
        {QStringLiteral("PACket"), QStringLiteral("APRS COmment"), QStringLiteral("opt"), QStringLiteral("say \"hi\", ok")},
    };
};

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

TEST_F(SetFileTest, PlainTextIsFourQuotedFieldsPerLine)
{
    EXPECT_EQ(setFileText(rows.mid(1, 1)), QByteArray("\"ADECoder\";\"All\";\"opt\";\"1\"\r\n"));
    EXPECT_TRUE(setFileText({}).isEmpty());
}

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
    EXPECT_FALSE(loadSetFile(path("good.setk330"), defaultSetFileSeed ^ 1).error.isEmpty());
    EXPECT_EQ(loadSetFile(path("missing.setk330"), defaultSetFileSeed).error, QStringLiteral("Input Datei nicht gefunden..."));
    EXPECT_TRUE(leftovers().isEmpty());
}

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
    const char *name;
    ParameterRow row;
    const char *message;
};

void PrintTo(const RefusalCase &c, std::ostream *out)
{
    *out << c.name;
}

class SetFileRefusalTest : public SetFileTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(SetFileRefusalTest, SaveRefusesTheRowAndWritesNothing)
{
    QList<ParameterRow> table = rows;
    table.insert(1, GetParam().row);
    const QString error = saveSetFile(table, path("refused.setk330"), defaultSetFileSeed);
    EXPECT_EQ(error, QString::fromUtf8(GetParam().message));
    EXPECT_FALSE(QFile::exists(path("refused.setk330")));
    EXPECT_TRUE(leftovers().isEmpty());
}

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
    const char *line;
    std::optional<ParameterRow> row;
};

void PrintTo(const CraftedCase &c, std::ostream *out)
{
    *out << c.line;
}

class CraftedLineTest : public SetFileTest, public ::testing::WithParamInterface<CraftedCase>
{
};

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

ParameterRow row(const char *submenu, const char *command, const char *option, const char *value)
{
    return {QLatin1String(submenu), QLatin1String(command), QLatin1String(option), QLatin1String(value)};
}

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
        CraftedCase{"", std::nullopt}));

// Random rows of the characters the format cares about: the save either
// refuses them, naming a row, or they load back as the table holds them.
TEST_F(SetFileTest, RandomRowsLoadBackOrAreRefused)
{
    quint32 seed = 4711;
    auto step = [&seed] {
        seed = seed * 1664525U + 1013904223U;
        return seed >> 8;
    };
    const QString common = QStringLiteral("\"\";; \t\x7f" "ab\u00e9\u00ff");
    const QString rare = QStringLiteral("\r\n\u0142");
    auto pick = [&step](const QString &from) { return from[static_cast<qsizetype>(step() % static_cast<quint32>(from.size()))]; };
    auto cell = [&] {
        QString text;
        for (quint32 n = step() % 7; n > 0; --n)
            text += step() % 50 == 0 ? pick(rare) : pick(common);
        return text;
    };
    int saved = 0;
    for (int i = 0; i < 400; ++i) {
        const QList<ParameterRow> table{{cell(), cell(), cell(), cell()}, {cell(), cell(), cell(), cell()}};
        const QString error = saveSetFile(table, path("random.setk330"), defaultSetFileSeed);
        if (!error.isEmpty()) {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Row "))) << error.toStdString();
            continue;
        }
        ++saved;
        const SetFileLoad loaded = loadSetFile(path("random.setk330"), defaultSetFileSeed);
        ASSERT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
        QList<ParameterRow> expected;
        for (const ParameterRow &r : table)
            expected.append({trimControls(r.submenu), trimControls(r.command), trimControls(r.option), trimControls(r.value)});
        EXPECT_EQ(loaded.rows, expected);
    }
    EXPECT_GT(saved, 50);
    EXPECT_LT(saved, 400);
}

TEST_F(SetFileTest, FailedSaveLeavesNoTemporaryFile)
{
    QDir().mkpath(path("taken.setk330"));   // a folder where the file should go
    EXPECT_FALSE(saveSetFile(rows, path("taken.setk330"), defaultSetFileSeed).isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
}

class SetFileStoreTest : public SetFileTest
{
protected:
    EventLog log;
    test::ScriptedDialogs dialogs;
    ModemLink link{log, dialogs};
    ParameterTable table;
    SetFileStore store{table, link, dialogs, log, dir.path() + QStringLiteral("/settings/"), defaultSetFileSeed};
};

TEST_F(SetFileStoreTest, EmptyTableIsNotSaved)
{
    store.saveParameters();
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
}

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

TEST_F(SetFileStoreTest, DialogsOfferTheModelsFilesInSettings)
{
    link.ModemData.bytKvtTyp = 9;
    table.setRows(rows);
    dialogs.fileAnswers = {path("x.setk320")};
    store.saveParameters();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests[0].filter, QStringLiteral("KR-320 setting file|*.setk320"));
    EXPECT_EQ(dialogs.fileRequests[0].defaultSuffix, QStringLiteral(".setk320"));
    EXPECT_EQ(dialogs.fileRequests[0].folder, dir.path() + QStringLiteral("/settings/"));
    EXPECT_TRUE(QFile::exists(path("x.setk320")));
}

TEST_F(SetFileStoreTest, LoadReplacesTheRowsOnlyWhenTheFileIsGood)
{
    ASSERT_TRUE(saveSetFile(rows, path("good.setk330"), defaultSetFileSeed).isEmpty());
    test::writeFile(path("bad.setk330"), "garbage");
    table.setRows({{QStringLiteral(">"), QStringLiteral("ANotch"), QStringLiteral("opt"), QStringLiteral("0")}});
    const QList<ParameterRow> before = table.rows();
    dialogs.fileAnswers = {path("bad.setk330"), path("missing.setk330"), path("good.setk330")};
    store.loadParameters();
    store.loadParameters();
    EXPECT_EQ(table.rows(), before);
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")).size(), 2);
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(test::eventMessages(log).first().startsWith(QStringLiteral("1LOAD PARAMETERS: ")));
    store.loadParameters();
    EXPECT_EQ(table.rows().size(), 3);
    EXPECT_EQ(table.rows()[0].command, QStringLiteral("BKchr"));   // ">" sorts first
    EXPECT_EQ(table.rows()[1].submenu, QStringLiteral("ADECoder"));
}

} // namespace
} // namespace z7
