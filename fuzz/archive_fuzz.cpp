// The firmware archive unpacker. The input is the downloaded file; it lies
// in its entry folder, inside a fresh folder of its own, as the web update
// keeps it. Whatever it holds, only plain files appear in the entry folder,
// each within the limits, and nothing anywhere else.
#include "fuzzing.h"

#include "firmware/firmwarearchive.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace z7;

// Small limits, so members over them are easy to make.
const ArchiveLimits limits{8, 64 * 1024, 96 * 1024};

// Every entry below a folder (files, folders, links), relative to it.
QStringList entriesBelow(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.append(QDir(folder).relativeFilePath(it.next()));
    entries.sort();
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray archive(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString scratch = z7::fuzz::scratchFolder();
    QTemporaryDir top(scratch + QStringLiteral("run-XXXXXX"));
    Z7_CHECK(top.isValid());
    const QString folder = top.filePath(QStringLiteral("entry/"));
    const QString zip = folder + QStringLiteral("entry.zip");
    Z7_CHECK(QDir().mkpath(folder));
    {
        QFile file(zip);
        Z7_CHECK(file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size());
    }

    const ArchiveResult result = unpackArchive(zip, folder, limits);

    // Nothing beside the run's folder, nothing beside the entry folder in it.
    Z7_CHECK(entriesBelow(scratch).size() == 1 + entriesBelow(top.path()).size());
    const QStringList entries = entriesBelow(top.path());
    Z7_CHECK(entries.first() == QStringLiteral("entry"));
    QStringList files;
    qint64 total = 0;
    for (const QString &entry : entries.mid(1)) {
        const QFileInfo info(top.filePath(entry));
        Z7_CHECK(entry.startsWith(QStringLiteral("entry/")) && entry.count(u'/') == 1);
        Z7_CHECK(info.isFile() && !info.isSymLink());
        Z7_CHECK(!info.fileName().startsWith(QStringLiteral(".unpacking-")));   // no part left behind
        if (info.fileName() == QStringLiteral("entry.zip"))
            continue;
        Z7_CHECK(info.size() <= limits.maxMemberBytes);
        total += info.size();
        files.append(info.absoluteFilePath());
    }
    Z7_CHECK(total <= limits.maxTotalBytes);
    // The archive itself is left as it was.
    QFile file(zip);
    Z7_CHECK(file.open(QIODevice::ReadOnly) && file.readAll() == archive);

    // What it says it unpacked is what is there, each once.
    QStringList unpacked = result.unpacked;
    unpacked.sort();
    files.sort();
    Z7_CHECK(unpacked == files);
    Z7_CHECK(unpacked.removeDuplicates() == 0);
    Z7_CHECK(result.error.isEmpty() || result.unpacked.isEmpty());
    Z7_CHECK(result.isZip || !result.error.isEmpty());
    Z7_CHECK(result.problems.size() <= result.problemCount);
    for (const QString &problem : result.problems)
        Z7_CHECK(!problem.contains(u'\n') && !problem.contains(u'\r'));
    return 0;
}
