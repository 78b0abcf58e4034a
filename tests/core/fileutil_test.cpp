/*
 * Checks the file helpers against real files in a temporary folder: creating folders, saving text
 * as bytes, listing by pattern and deleting. Failure is reported in two ways, which callers must
 * tell apart: forcePath returns false, while saveTextAsBytes throws a FileError.
 */
#include "core/fileutil.h"
#include "support/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// Each test gets a fixture of its own, and the folder is removed with it, so no test sees
// another's files.
class FileUtilTest : public ::testing::Test
{
protected:
    QString path(const QString &relative) const { return dir.filePath(relative); }
    QTemporaryDir dir;
};

TEST_F(FileUtilTest, ForcePathCreatesEveryMissingFolder)
{
    ASSERT_TRUE(forcePath(path(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(QDir(path(QStringLiteral("a/b/c"))).exists());
    // Everything there already: true, nothing changes.
    EXPECT_TRUE(forcePath(path(QStringLiteral("a/b/c/"))));
    // Spaces around the path are ignored.
    EXPECT_TRUE(forcePath(QStringLiteral("  ") + path(QStringLiteral("a")) + QStringLiteral(" ")));
}

TEST_F(FileUtilTest, ForcePathFailsBelowAFileAndOnRelativePaths)
{
    QFile file(path(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // plain is a file, so no folder can be created below it.
    EXPECT_FALSE(forcePath(path(QStringLiteral("plain/sub"))));
    EXPECT_FALSE(forcePath(QStringLiteral("relative/path")));
}

TEST_F(FileUtilTest, SaveTextAsBytesWritesTheLatin1BytesUnchanged)
{
    QString text;
    // The range includes 0, CR and LF, so the text must not end at a zero character and line ends
    // must not be translated. With the two characters added below, 256 + 2 = 258 bytes are
    // expected.
    for (int c = 0; c < 256; ++c)
        text += QChar(c);
    // Characters without a Latin-1 byte are never cut to their low 8 bits
    // (0x41 "A", 0x0D CR): each becomes "?".
    text += QChar(0x141);
    text += QChar(0x10D);
    const QString name = path(QStringLiteral("log.txt"));
    saveTextAsBytes(text, name);
    const QByteArray bytes = test::readFile(name);
    ASSERT_EQ(bytes.size(), 258);
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(static_cast<unsigned char>(bytes[c]), c);
    EXPECT_EQ(bytes.mid(256), "??");

    // An empty text still replaces the old content and leaves a file of 0 bytes.
    saveTextAsBytes(QString(), name);
    EXPECT_EQ(QFileInfo(name).size(), 0);
}

TEST_F(FileUtilTest, SaveTextAsBytesRaisesWithTheSystemText)
{
    try {
        saveTextAsBytes(QStringLiteral("x"), path(QStringLiteral("missing/folder/log.txt")));
        // Reached only if nothing was thrown; FAIL then ends the test.
        FAIL() << "no error raised";
    } catch (const FileError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("missing/folder/log.txt")));
        EXPECT_TRUE(error.message().contains(u':'));
    }
}

TEST_F(FileUtilTest, FindFilesToListIgnoresTheTrailingSlash)
{
    // A folder whose name matches the pattern is listed just like a file.
    ASSERT_TRUE(forcePath(path(QStringLiteral("fw/sub.kr3"))));
    for (const char *name : {"fw/a.kr3", "fw/b.km6"}) {
        QFile file(path(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList plain;
    QStringList slashed;
    findFilesToList(path(QStringLiteral("fw")), QStringLiteral("*.kr3"), &plain);
    findFilesToList(path(QStringLiteral("fw/")), QStringLiteral("*.kr3"), &slashed);
    // Sorted, so the check does not depend on the order in which the folder is read.
    plain.sort();
    slashed.sort();
    EXPECT_EQ(plain, slashed);
    EXPECT_EQ(plain, (QStringList{path(QStringLiteral("fw/a.kr3")), path(QStringLiteral("fw/sub.kr3"))}));

    QStringList kept{QStringLiteral("earlier")};
    // An empty folder name adds nothing, and results are appended, so the earlier entry stays in
    // front.
    findFilesToList(QString(), QStringLiteral("*"), &kept);
    findFilesToList(path(QStringLiteral("fw")), QStringLiteral("*.km6"), &kept);
    EXPECT_EQ(kept, (QStringList{QStringLiteral("earlier"), path(QStringLiteral("fw/b.km6"))}));
}

TEST_F(FileUtilTest, DeleteFileIfExistsIsQuietWhenMissing)
{
    const QString name = path(QStringLiteral("gone"));
    // The file does not exist yet; the call must simply return.
    deleteFileIfExists(name);
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    deleteFileIfExists(name);
    EXPECT_FALSE(QFile::exists(name));
}

} // namespace
} // namespace z7
