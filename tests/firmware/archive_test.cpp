#include "firmware/firmwarearchive.h"
#include "webfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

class ArchiveTest : public ::testing::Test
{
protected:
    // The archive lies beside the entry folder, inside the test's own
    // folder, so anything written outside the entry folder shows.
    QTemporaryDir top;
    QString zip = top.filePath(QStringLiteral("webupdate/e/e.zip"));
    QString folder = top.filePath(QStringLiteral("webupdate/e/"));
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
};

TEST_F(ArchiveTest, UnpacksPlainNamesInArchiveOrderReplacingOldFiles)
{
    test::writeFile(folder + QStringLiteral("b.kr3"), "an older image");
    ASSERT_TRUE(test::writeZip(zip, {{"b.kr3", test::patternBytes(70000)}, {"a.kr3", "second"}, {"notes.txt", ""}}));
    const ArchiveResult result = unpackArchive(zip, folder);
    EXPECT_TRUE(result.isZip);
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    EXPECT_EQ(result.unpacked, (QStringList{folder + "b.kr3", folder + "a.kr3", folder + "notes.txt"}));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("b.kr3")), test::patternBytes(70000));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("a.kr3")), QByteArray("second"));
    EXPECT_EQ(filesBelow(top.path()), (QStringList{"webupdate/e/a.kr3", "webupdate/e/b.kr3", "webupdate/e/e.zip",
                                                   "webupdate/e/notes.txt"}));
}

TEST_F(ArchiveTest, AHostileArchiveWritesNothingOutsideTheFolder)
{
    ASSERT_TRUE(test::writeZip(zip, {{"../evil.kr3", "x"},
                                     {"../../evil.kr3", "x"},
                                     {top.filePath(QStringLiteral("abs.kr3")).toUtf8(), "x"},
                                     {"C:evil.kr3", "x"},
                                     {"sub\\..\\..\\evil.kr3", "x"},
                                     {"sub/../../evil.kr3", "x"},
                                     {"sub/inner.kr3", "x"},
                                     {"sub/", ""},
                                     {"../", ""},
                                     {"good.kr3", "the image"}}));
    const ArchiveResult result = unpackArchive(zip, folder);
    EXPECT_TRUE(result.isZip);
    EXPECT_EQ(result.unpacked, QStringList{folder + "good.kr3"});
    EXPECT_EQ(result.problems,
              (QStringList{"\"../evil.kr3\": a \"..\" segment", "\"../../evil.kr3\": a \"..\" segment",
                           "\"" + top.filePath(QStringLiteral("abs.kr3")) + "\": an absolute name",
                           "\"C:evil.kr3\": a drive letter", "\"sub\\..\\..\\evil.kr3\": a backslash",
                           "\"sub/../../evil.kr3\": a \"..\" segment", "\"sub/inner.kr3\": a folder in the name",
                           "\"../\": a \"..\" segment"}));
    EXPECT_EQ(filesBelow(top.path()), (QStringList{"webupdate/e/e.zip", "webupdate/e/good.kr3"}));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());   // no "sub" either
}

TEST_F(ArchiveTest, AFileThatIsNoArchiveUnpacksNothing)
{
    test::writeFile(zip, "<html>not found</html>");
    const ArchiveResult result = unpackArchive(zip, folder);
    EXPECT_FALSE(result.isZip);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_FALSE(unpackArchive(folder + QStringLiteral("missing.zip"), folder).isZip);
    EXPECT_EQ(filesBelow(top.path()), QStringList{"webupdate/e/e.zip"});
}

TEST_F(ArchiveTest, ADamagedMemberLeavesNoHalfFile)
{
    const QByteArray image = test::patternBytes(50000, 9);
    ASSERT_TRUE(test::writeZip(zip, {{"broken.kr3", image}, {"fine.kr3", "ok"}}, true));
    QByteArray bytes = test::readFile(zip);
    const qsizetype at = bytes.indexOf(image.mid(30000, 64));
    ASSERT_GT(at, 0);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);   // the checksum no longer fits
    test::writeFile(zip, bytes);

    const ArchiveResult result = unpackArchive(zip, folder);
    EXPECT_TRUE(result.isZip);
    EXPECT_EQ(result.unpacked, QStringList{folder + "fine.kr3"});
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_TRUE(result.problems.front().startsWith(QStringLiteral("\"broken.kr3\": "))) << result.problems.front().toStdString();
    EXPECT_EQ(filesBelow(top.path()), (QStringList{"webupdate/e/e.zip", "webupdate/e/fine.kr3"}));
}

} // namespace
} // namespace z7
