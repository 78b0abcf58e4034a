/*
 * Exercises the unpacking of downloaded firmware archives, from good ones to damaged, oversized
 * and hostile ones. The tests build a ZIP in a temporary folder, some of them alter its bytes
 * afterwards, and unpackArchive or the ArchiveUnpacker then unpacks it. What the result reports is
 * compared with what really lies on disk, so that a stray or half-written file shows. Two kinds of
 * failure are kept apart: error concerns the archive as a whole and nothing is unpacked, while
 * problems concern single members and the others still come out. The last tests run the unpacker
 * beside the event loop, stopping or destroying it midway.
 */
#include "firmware/firmwarearchive.h"
#include "webfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace z7 {
namespace {

// Every file below a folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    // Hidden and system files are included so that a leftover temporary file cannot go unnoticed.
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, so the list is sorted to be comparable.
    files.sort();
    return files;
}

class ArchiveTest : public ::testing::Test
{
protected:
    // The archive lies beside the entry folder, inside the test's own
    // folder, so anything written outside the entry folder shows.
    QTemporaryDir top;
    // Members are initialised in the order they are declared, so top has to stay above zip and
    // folder.
    QString zip = top.filePath(QStringLiteral("webupdate/e/e.zip"));
    // The slash at the end matters: the tests form file names as folder + name.
    QString folder = top.filePath(QStringLiteral("webupdate/e/"));
    ArchiveLimits limits = ArchiveLimits::firmware();
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(folder)); }
};

TEST_F(ArchiveTest, UnpacksPlainNamesInArchiveOrderReplacingOldFiles)
{
    test::writeFile(folder + QStringLiteral("b.kr3"), "an older image");
    ASSERT_TRUE(test::writeZip(zip, {{"b.kr3", test::patternBytes(70000)}, {"a.kr3", "second"}, {"notes.txt", ""}}));
    const ArchiveResult result = unpackArchive(zip, folder, limits);
    EXPECT_TRUE(result.isZip);
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join(u'\n').toStdString();
    // The order is the archive's, b before a, not the alphabetical one. The empty notes.txt counts
    // as unpacked too.
    EXPECT_EQ(result.unpacked, (QStringList{folder + "b.kr3", folder + "a.kr3", folder + "notes.txt"}));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("b.kr3")), test::patternBytes(70000));
    EXPECT_EQ(test::readFile(folder + QStringLiteral("a.kr3")), QByteArray("second"));
    EXPECT_EQ(filesBelow(top.path()), (QStringList{"webupdate/e/a.kr3", "webupdate/e/b.kr3", "webupdate/e/e.zip",
                                                   "webupdate/e/notes.txt"}));
}

TEST_F(ArchiveTest, AHostileArchiveWritesNothingOutsideTheFolder)
{
    // The entry folder lies two levels below top, so "../evil.kr3" would land in webupdate and
    // "../../evil.kr3" in top itself. Both places are still inside the tree that filesBelow lists,
    // as is the absolute name.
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
    const ArchiveResult result = unpackArchive(zip, folder, limits);
    EXPECT_TRUE(result.isZip);
    EXPECT_EQ(result.unpacked, QStringList{folder + "good.kr3"});
    // Every one is refused; the first few are named.
    EXPECT_EQ(result.problemCount, 8);
    // Five problems are named while problemCount goes on counting. The name with backslashes is
    // refused for those, before its ".." segments are mentioned.
    EXPECT_EQ(result.problems,
              (QStringList{"\"../evil.kr3\": a \"..\" segment", "\"../../evil.kr3\": a \"..\" segment",
                           "\"" + top.filePath(QStringLiteral("abs.kr3")) + "\": an absolute name",
                           "\"C:evil.kr3\": a drive letter", "\"sub\\..\\..\\evil.kr3\": a backslash"}));
    EXPECT_EQ(filesBelow(top.path()), (QStringList{"webupdate/e/e.zip", "webupdate/e/good.kr3"}));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());   // no "sub" either
}

TEST_F(ArchiveTest, AFileThatIsNoArchiveUnpacksNothing)
{
    test::writeFile(zip, "<html>not found</html>");
    const ArchiveResult result = unpackArchive(zip, folder, limits);
    EXPECT_FALSE(result.isZip);
    EXPECT_FALSE(result.error.isEmpty());
    // An archive that is not there is reported the same way as one that is no ZIP.
    EXPECT_FALSE(unpackArchive(folder + QStringLiteral("missing.zip"), folder, limits).isZip);
    EXPECT_EQ(filesBelow(top.path()), QStringList{"webupdate/e/e.zip"});
}

TEST_F(ArchiveTest, ADamagedMemberLeavesNoHalfFile)
{
    const QByteArray image = test::patternBytes(50000, 9);
    ASSERT_TRUE(test::writeZip(zip, {{"broken.kr3", image}, {"fine.kr3", "ok"}}, true));
    QByteArray bytes = test::readFile(zip);
    // Finding the image's bytes in the ZIP works because the members are stored uncompressed here.
    // The change then hits the member's data and not a header, so the archive still opens and the
    // fault shows while broken.kr3 is being read.
    const qsizetype at = bytes.indexOf(image.mid(30000, 64));
    ASSERT_GT(at, 0);
    bytes[at] = static_cast<char>(bytes[at] ^ 0x55);   // the checksum no longer fits
    test::writeFile(zip, bytes);

    const ArchiveResult result = unpackArchive(zip, folder, limits);
    EXPECT_TRUE(result.isZip);
    EXPECT_EQ(result.unpacked, QStringList{folder + "fine.kr3"});
    ASSERT_EQ(result.problems.size(), 1);
    EXPECT_TRUE(result.problems.front().startsWith(QStringLiteral("\"broken.kr3\": "))) << result.problems.front().toStdString();
    EXPECT_EQ(filesBelow(top.path()), (QStringList{"webupdate/e/e.zip", "webupdate/e/fine.kr3"}));
}

TEST_F(ArchiveTest, EveryUnpackedFileIsThereWithItsOwnBytes)
{
    // One row gives the archive's members, the files that must be reported in archive order, and
    // the folder's content as name=bytes in name order.
    struct Case
    {
        const char *what;
        test::ZipMembers members;
        QStringList unpacked;
        QStringList files;   // with the bytes each holds
    };
    const Case cases[] = {
        {"a member named like another's temporary file",
         {{"fw.kr3.part", "first"}, {"fw.kr3", "second"}},
         {"fw.kr3.part", "fw.kr3"},
         {"fw.kr3=second", "fw.kr3.part=first"}},
        // "fw.kr#" becomes a second "fw.kr3" below (libzip writes no such archive
        // itself, and reads none either: nothing is unpacked).
        {"the same name twice", {{"fw.kr3", "first"}, {"x.txt", "x"}, {"fw.kr#", "second"}}, {}, {}},
        {"a member named like the archive", {{"e.zip", "not the archive"}, {"fw.kr3", "image"}}, {"fw.kr3"},
         {"fw.kr3=image"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears what the previous case left, its archive included, so the folder has to be made
        // again.
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(test::writeZip(zip, c.members));
        test::writeFile(zip, test::readFile(zip).replace("fw.kr#", "fw.kr3"));
        const ArchiveResult result = unpackArchive(zip, folder, limits);
        QStringList expected;
        for (const QString &name : c.unpacked)
            expected.append(folder + name);
        EXPECT_EQ(result.unpacked, expected) << result.error.toStdString();
        QStringList files;
        for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
            // The archive itself lies in the folder and is left out of the list. Its member
            // "e.zip" must not have replaced it, which the expected unpacked list shows by
            // omitting that name.
            if (name != u"e.zip")
                files.append(name + u'=' + QString::fromLatin1(test::readFile(folder + name)));
        }
        EXPECT_EQ(files, c.files);
        for (const QString &file : result.unpacked)
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    }
}

TEST_F(ArchiveTest, TheLimitsFollowTheLargestFlash)
{
    EXPECT_EQ(limits.maxMembers, 64);
    // 524288 bytes are 512 KiB, so both size limits come to 1 MiB.
    EXPECT_EQ(limits.maxMemberBytes, 2 * 524288);   // twice the largest chip of the flash table
    EXPECT_EQ(limits.maxTotalBytes, 2 * 524288);
}

TEST_F(ArchiveTest, AnArchiveOverTheLimitsUnpacksNothing)
{
    struct Case
    {
        const char *what;
        test::ZipMembers members;
        const char *error;
    };
    test::ZipMembers tooMany;
    for (int i = 0; i < 65; ++i)
        tooMany.append({"m" + QByteArray::number(i) + ".txt", "x"});
    // One such member is within the limit of 1 MiB, two are not: 1228800 bytes in all, or 1.17
    // MiB.
    const QByteArray sixHundredKiB(600 * 1024, 'a');
    const Case cases[] = {
        {"65 members", tooMany, "it holds 65 members, more than the 64 an archive may hold"},
        {"1.17 MiB in all", {{"a.kr3", sixHundredKiB}, {"b.kr3", sixHundredKiB}},
         "its members hold 1.17 MiB, more than the 1.00 MiB an archive may hold"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(test::writeZip(zip, c.members));
        const ArchiveResult result = unpackArchive(zip, folder, limits);
        EXPECT_TRUE(result.isZip);
        EXPECT_EQ(result.error, QLatin1String(c.error));
        // The limits on count and total refuse the archive as a whole; the members that would have
        // fitted are not unpacked either.
        EXPECT_TRUE(result.unpacked.isEmpty());
        EXPECT_EQ(test::entriesOf(folder), QStringList{"e.zip"});
    }
    // 64 members are fine.
    tooMany.removeLast();
    // With one member removed the count is exactly the limit, which is still allowed.
    ASSERT_TRUE(test::writeZip(zip, tooMany));
    EXPECT_EQ(unpackArchive(zip, folder, limits).unpacked.size(), 64);
}

TEST_F(ArchiveTest, AMemberOverItsLimitOrItsWordIsLeftOut)
{
    // One member larger than a member may be, beside a good one.
    const QByteArray tooLarge(limits.maxMemberBytes + 1, 'z');
    ASSERT_TRUE(test::writeZip(zip, {{"big.kr3", tooLarge}, {"good.kr3", "image"}}));
    // The total has to be raised to 4 MiB here. Otherwise the archive would be refused as a whole
    // and the limit for a single member would not be reached.
    ArchiveLimits roomyInAll = limits;
    roomyInAll.maxTotalBytes *= 4;
    ArchiveResult result = unpackArchive(zip, folder, roomyInAll);
    EXPECT_EQ(result.unpacked, QStringList{folder + "good.kr3"});
    // The member is one byte too large, 1048577 against 1048576, so both figures round to 1.00
    // MiB.
    EXPECT_EQ(result.problems, QStringList{"\"big.kr3\": 1.00 MiB, more than the 1.00 MiB a member may have"});

    // A member that inflates to more than its directory entry says.
    ASSERT_TRUE(test::writeZip(zip, {{"lie.kr3", QByteArray(200000, '\0')}}));
    // The directory now claims 1000 bytes for a member of 200000. A check of the declared size
    // lets it pass, so the excess has to be noticed while inflating.
    ASSERT_TRUE(test::patchDeclaredSize(zip, 1000));
    result = unpackArchive(zip, folder, limits);
    EXPECT_TRUE(result.isZip) << result.error.toStdString();
    EXPECT_TRUE(result.unpacked.isEmpty());
    ASSERT_EQ(result.problemCount, 1);
    EXPECT_TRUE(result.problems.front().startsWith(QStringLiteral("\"lie.kr3\": "))) << result.problems.front().toStdString();
    // good.kr3 is left from the first archive of this test; lie.kr3 must not have left a part of
    // itself.
    EXPECT_EQ(test::entriesOf(folder), (QStringList{"e.zip", "good.kr3"}));
}

TEST_F(ArchiveTest, RefusedNamesAreListedInBriefAndEscaped)
{
    test::ZipMembers members;
    for (int i = 0; i < 12; ++i)
        members.append({"../" + QByteArray::number(i), "x"});
    members.prepend({"fw\xE2\x80\xAEzip.kr3", "x"});   // a right-to-left override in the name
    ASSERT_TRUE(test::writeZip(zip, members));
    const ArchiveResult result = unpackArchive(zip, folder, limits);
    // Twelve names with ".." and the one in front make 13, of which five are listed.
    EXPECT_EQ(result.problemCount, 13);
    ASSERT_EQ(result.problems.size(), 5);
    EXPECT_EQ(result.problems.front(), QStringLiteral("\"fw\\u202ezip.kr3\": an invisible or direction character"));
    EXPECT_EQ(test::entriesOf(folder), QStringList{"e.zip"});
}

TEST_F(ArchiveTest, AStopEndsTheMemberWithoutAHalfFile)
{
    ASSERT_TRUE(test::writeZip(zip, {{"a.kr3", "whole"}, {"b.kr3", test::patternBytes(1000000)}}, true));
    // The callback answers true to stop. Calls 1 to 4 let the work go on and the fifth ends it,
    // inside b.kr3: the finished a.kr3 stays, the begun b.kr3 is removed.
    int asked = 0;
    // a.kr3 asks twice (its block, its end); b.kr3 is stopped after two of its blocks.
    const ArchiveResult result = unpackArchive(zip, folder, limits, [&asked](qint64) { return ++asked > 4; });
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.unpacked, QStringList{folder + "a.kr3"});
    EXPECT_EQ(test::entriesOf(folder), (QStringList{"a.kr3", "e.zip"}));
}

// Archives that would fill the disk or the log are refused before a byte
// is inflated.
TEST_F(ArchiveTest, BombsAreRefusedQuicklyLeavingNothing)
{
    // A run of zeros compresses to very little, so a small archive declares 1 GiB.
    ASSERT_TRUE(test::writeZeroMemberZip(zip, "zeros.kr3", qint64{1} << 30));
    QElapsedTimer clock;
    clock.start();
    ArchiveResult result = unpackArchive(zip, folder, limits);
    const qint64 zerosMs = clock.elapsed();
    EXPECT_EQ(result.problems, QStringList{"\"zeros.kr3\": 1.00 GiB, more than the 1.00 MiB a member may have"});
    EXPECT_EQ(test::entriesOf(folder), QStringList{"e.zip"});

    ASSERT_TRUE(test::writeManyMembersZip(zip, 10000));
    clock.restart();
    result = unpackArchive(zip, folder, limits);
    const qint64 manyMs = clock.elapsed();
    // Too many members is an error of the whole archive, so there is one message instead of
    // thousands of problems.
    EXPECT_EQ(result.error, QStringLiteral("it holds 10000 members, more than the 64 an archive may hold"));
    EXPECT_EQ(test::entriesOf(folder), QStringList{"e.zip"});
    std::cout << "refused in " << zerosMs << " ms (1 GiB of zeros) and " << manyMs << " ms (10,000 members)\n";
    EXPECT_LT(zerosMs + manyMs, 10000);   // a hang guard only
}

// The unpacking runs beside the event loop: a member inflating without
// limits keeps the window served, and a stop ends it at once.
TEST_F(ArchiveTest, TheUnpackerLeavesTheEventLoopFree)
{
    ASSERT_TRUE(test::writeZeroMemberZip(zip, "zeros.kr3", qint64{1} << 30));
    ArchiveUnpacker unpacker;
    std::optional<ArchiveResult> result;
    QObject::connect(&unpacker, &ArchiveUnpacker::finished, [&result](const ArchiveResult &r) { result = r; });
    const test::LoopLateness lateness;
    // Limits of 4 GiB let the 1 GiB member through, so it is really inflated and not refused at
    // the start. The shift is done in qint64 because 4 << 30 does not fit in an int.
    const ArchiveLimits unlimited{64, qint64{4} << 30, qint64{4} << 30};
    ASSERT_TRUE(unpacker.start(zip, folder, unlimited));
    EXPECT_FALSE(unpacker.start(zip, folder, unlimited));   // one at a time
    // Until the inflating is well under way.
    ASSERT_TRUE(test::waitFor([&unpacker] { return unpacker.bytesWritten() >= (8 << 20); }, 60000));
    unpacker.stop();
    // The result comes through the finished signal, so the event loop has to run before it can be
    // read.
    ASSERT_TRUE(test::waitFor([&result] { return result.has_value(); }));
    EXPECT_TRUE(result->stopped);
    EXPECT_TRUE(result->unpacked.isEmpty());
    EXPECT_FALSE(unpacker.isRunning());
    EXPECT_EQ(test::entriesOf(folder), QStringList{"e.zip"});
    std::cout << "worst lateness of the event loop while unpacking: " << lateness.worstMs() << " ms\n";
    EXPECT_LT(lateness.worstMs(), 2000);   // a hang guard only
}

TEST_F(ArchiveTest, AnUnpackerGoneWhileItRunsLeavesNothing)
{
    ASSERT_TRUE(test::writeZeroMemberZip(zip, "zeros.kr3", qint64{64} << 20));
    {
        ArchiveUnpacker unpacker;
        // The unpacker is destroyed right after its start, without a call of stop. The folder is
        // checked immediately afterwards, so the destructor must return with the work ended and
        // the partial file gone.
        ASSERT_TRUE(unpacker.start(zip, folder, {64, qint64{1} << 30, qint64{1} << 30}));
    }
    EXPECT_EQ(test::entriesOf(folder), QStringList{"e.zip"});
}

} // namespace
} // namespace z7
