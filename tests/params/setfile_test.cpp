#include "core/eventlog.h"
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

TEST_F(SetFileTest, LinesWithFewerFieldsGiveEmptyCells)
{
    test::writeFile(path("short.plain"), "\"PACket\";\"MYcall\"\r\n");
    ASSERT_TRUE(scrambleFile(path("short.plain"), path("short.setk320"), defaultSetFileSeed).isEmpty());
    const SetFileLoad loaded = loadSetFile(path("short.setk320"), defaultSetFileSeed);
    ASSERT_TRUE(loaded.error.isEmpty());
    ASSERT_EQ(loaded.rows.size(), 1);
    EXPECT_EQ(loaded.rows[0].command, QStringLiteral("MYcall"));
    EXPECT_TRUE(loaded.rows[0].option.isEmpty());
    EXPECT_TRUE(loaded.rows[0].value.isEmpty());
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
