/*
 * Unpacks a ZIP archive into a folder, on the calling thread or on a worker. unpackArchive first
 * walks the archive's directory, choosing members and adding up sizes without writing anything,
 * and then hands each chosen one to unpackMember, which writes a temporary file and renames it.
 * ArchiveUnpacker runs that function on its own thread and shares two atomics with it, the stop
 * flag and the byte count. The result belongs to the worker until threadFinished has waited for
 * the thread.
 */
#include "firmware/firmwarearchive.h"

#include "core/textutil.h"
#include "firmware/catalogue.h"
#include "firmware/flashchips.h"
#include "firmware/sizetext.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <limits>

#include <zip.h>

namespace z7 {

ArchiveLimits ArchiveLimits::firmware()
{
    qint64 largestFlash = 0;
    for (const FlashChip &chip : flashChips())
        largestFlash = std::max<qint64>(largestFlash, chip.flashSize);
    return {64, 2 * largestFlash, 2 * largestFlash};
}

namespace {
struct ZipCloser
{
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// For a failed zip_open, which leaves a code but no archive to ask. The text belongs to the error
// object, so it is copied before that is released.
QString zipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// A member to unpack: its index, its plain name and its size as the
// archive's directory gives it.
struct Member
{
    zip_uint64_t index;
    QString name;
    qint64 size;
};

// How one member ended: a failure text alone leaves out just this member, stopped ends the whole
// unpacking, and an empty text means the file is in place.
struct MemberEnd
{
    QString failure;        // empty when the file is there
    bool stopped = false;
};

// Writes a member to `folder` + its name through a temporary file in that
// folder, whose name is made when it is created, so no member's file (nor a
// member named like a temporary file) is ever written over by another
// member's bytes.
MemberEnd unpackMember(zip_t *archive, const Member &member, const QString &folder, const UnpackStop &stopRequested,
                       qint64 &bytesWritten)
{
    const std::unique_ptr<zip_file_t, ZipFileCloser> source(zip_fopen_index(archive, member.index, 0));
    if (!source)
        return {QString::fromLocal8Bit(zip_strerror(archive))};
    QTemporaryFile part(folder + QStringLiteral(".unpacking-XXXXXX"));   // removed unless renamed
    if (!part.open())
        return {part.errorString()};
    char buffer[65536];
    qint64 written = 0;
    for (;;) {
        if (stopRequested && stopRequested(bytesWritten))
            return {QStringLiteral("stopped"), true};
        const zip_int64_t count = zip_fread(source.get(), buffer, sizeof buffer);
        if (count < 0)
            return {QString::fromLocal8Bit(zip_file_strerror(source.get()))};
        if (count == 0)
            break;
        written += count;
        bytesWritten += count;
        // Tested before the write, so no byte beyond the stated size reaches the disk.
        if (written > member.size)
            return {QStringLiteral("it holds more than the %1 the archive says").arg(sizeText(member.size))};
        if (part.write(buffer, count) != count)
            return {part.errorString()};
    }
    if (written != member.size)
        return {QStringLiteral("it holds %1, not the %2 the archive says").arg(sizeText(written), sizeText(member.size))};
    // Buffered bytes may fail to reach the file only now, so this has to succeed before the
    // rename.
    if (!part.flush())
        return {part.errorString()};
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    part.close();
    // rename() replaces an existing file in one step.
    const QString target = folder + member.name;
    // QFile::rename would refuse an existing target. On failure part still removes its temporary
    // file.
    if (std::rename(QFile::encodeName(part.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        return {QStringLiteral("cannot replace %1").arg(target)};
    part.setAutoRemove(false);   // its name is the member's now
    return {};
}
} // namespace

ArchiveResult unpackArchive(const QString &zipFile, const QString &folder, const ArchiveLimits &limits,
                            const UnpackStop &stopRequested)
{
    ArchiveResult result;
    int code = 0;
    const std::unique_ptr<zip_t, ZipCloser> archive(
        zip_open(QFile::encodeName(zipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    if (!archive) {
        result.error = zipErrorText(code);
        return result;
    }
    // Set before the limit checks: an error with isZip true means an archive that was turned away,
    // not some other file.
    result.isZip = true;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count > limits.maxMembers) {
        result.error = QStringLiteral("it holds %1 members, more than the %2 an archive may hold").arg(count).arg(limits.maxMembers);
        return result;
    }
    auto refuse = [&result](const QString &name, const QString &reason) {
        if (result.problemCount++ < namesListed)
            result.problems.append(QStringLiteral("\"%1\": %2").arg(escapedForDisplay(name), reason));
    };

    // First what the directory says, so an archive over the limits costs no inflating.
    const QString ownName = QFileInfo(zipFile).fileName();
    QList<Member> members;
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char *stored = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        const QString storedName = stored ? QString::fromUtf8(stored) : QString();
        QString name = storedName;
        // A closing slash marks a folder. Without it "docs/" is judged as "docs" and passed over
        // quietly, while "docs/a" is refused for its folder.
        const bool isFolder = name.endsWith(u'/');
        if (isFolder)
            name.chop(1);
        QString problem = plainNameProblem(name);
        // When `folder` is where the archive lies, such a member would replace the archive being
        // read.
        if (problem.isEmpty() && !isFolder && name == ownName)
            problem = QStringLiteral("the archive's own name");
        if (!problem.isEmpty()) {
            refuse(storedName, problem);
            continue;
        }
        if (isFolder)
            continue;   // only files are unpacked
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
            refuse(name, QStringLiteral("the archive gives no size"));
            continue;
        }
        // Compared unsigned, so a size beyond the qint64 range is refused here and the cast below
        // keeps its value.
        if (stat.size > static_cast<zip_uint64_t>(limits.maxMemberBytes)) {
            refuse(name, QStringLiteral("%1, more than the %2 a member may have")
                             .arg(sizeText(static_cast<qint64>(std::min<zip_uint64_t>(stat.size, std::numeric_limits<qint64>::max()))),
                                  sizeText(limits.maxMemberBytes)));
            continue;
        }
        const auto size = static_cast<qint64>(stat.size);
        total += size;
        members.append({index, name, size});
    }
    if (total > limits.maxTotalBytes) {
        result.error = QStringLiteral("its members hold %1, more than the %2 an archive may hold")
                           .arg(sizeText(total), sizeText(limits.maxTotalBytes));
        return result;
    }

    qint64 bytesWritten = 0;
    for (const Member &member : std::as_const(members)) {
        const MemberEnd end = unpackMember(archive.get(), member, folder, stopRequested, bytesWritten);
        if (end.stopped) {
            // Files finished before the stop stay in the folder and in the unpacked list.
            result.stopped = true;
            break;
        }
        const QString target = folder + member.name;
        if (!end.failure.isEmpty())
            refuse(member.name, end.failure);
        else if (!result.unpacked.contains(target))
            result.unpacked.append(target);   // a later member of the same name replaced it
    }
    return result;
}

ArchiveUnpacker::ArchiveUnpacker(QObject *parent)
    : QObject(parent)
{
}

ArchiveUnpacker::~ArchiveUnpacker()
{
    // The worker uses this object's fields, so they must outlive it. A finished signal still
    // queued is dropped with the object.
    if (m_thread) {
        m_stop = true;
        m_thread->wait();
    }
}

bool ArchiveUnpacker::start(const QString &zipFile, const QString &folder, const ArchiveLimits &limits)
{
    if (isRunning())
        return false;
    m_stop = false;
    m_bytesWritten = 0;
    m_result = {};
    m_thread.reset(QThread::create([this, zipFile, folder, limits] {
        m_result = unpackArchive(zipFile, folder, limits, [this](qint64 bytesWritten) {
            m_bytesWritten = bytesWritten;
            return m_stop.load();
        });
    }));
    connect(m_thread.get(), &QThread::finished, this, &ArchiveUnpacker::threadFinished);
    m_thread->start();
    return true;
}

void ArchiveUnpacker::stop()
{
    // The worker sees this before its next block; start() clears it again.
    m_stop = true;
}

void ArchiveUnpacker::threadFinished()
{
    // The signal comes shortly before the thread has fully ended. After the wait the thread can be
    // deleted and m_result read.
    m_thread->wait();
    // Cleared before the emit, with the result moved to a local, so that a receiver may call
    // start() again at once.
    m_thread.reset();
    const ArchiveResult result = std::move(m_result);
    emit finished(result);
}

} // namespace z7
