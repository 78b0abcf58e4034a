#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace z7 {

// What an archive may hold before it is refused.
struct ArchiveLimits
{
    qsizetype maxMembers = 64;
    qint64 maxMemberBytes = 0;
    qint64 maxTotalBytes = 0;

    // A firmware archive: 64 members, and no more than twice the largest
    // flash chip holds, per member and in all.
    static ArchiveLimits firmware();
};

// What unpacking a downloaded archive did.
struct ArchiveResult
{
    bool isZip = false;       // the file opened as a ZIP archive
    QString error;            // why nothing was unpacked: no archive, or one over the limits
    QStringList unpacked;     // full names of the files written, in archive order, each once
    QStringList problems;     // the first few "\"member\": reason" of the members left out
    qsizetype problemCount = 0;
    bool stopped = false;     // the stop request ended it
};

// Unpacks every member of a ZIP archive into `folder` (which ends with
// "/"), in archive order, replacing files of the same name. Member names
// come from outside: only plain file names are unpacked; absolute names,
// drive letters, ".." segments, backslashes, names with a folder and the
// archive's own name are refused and reported, folder members are passed
// over. An archive with more members or larger (as its directory says)
// than `limits` allow unpacks nothing; a member that inflates beyond what
// the directory says is refused. Each file is written to a temporary file
// of a name no member can take and renamed when whole, so a member that
// fails or is stopped leaves nothing behind. `stopRequested` is asked
// before every block with the bytes written so far; when it answers true
// the unpacking ends at once.
using UnpackStop = std::function<bool(qint64 bytesWritten)>;
ArchiveResult unpackArchive(const QString &zipFile, const QString &folder, const ArchiveLimits &limits,
                            const UnpackStop &stopRequested = {});

// Runs unpackArchive on a thread of its own, so the window goes on while
// an archive is inflated; finished() hands the result back on the thread
// that started it.
class ArchiveUnpacker : public QObject
{
    Q_OBJECT
public:
    explicit ArchiveUnpacker(QObject *parent = nullptr);
    // Stops a running unpacking and waits for its thread.
    ~ArchiveUnpacker() override;

    // False while one runs.
    bool start(const QString &zipFile, const QString &folder, const ArchiveLimits &limits);
    // The unpacking ends soon; finished() follows with `stopped` set.
    void stop();
    bool isRunning() const { return m_thread != nullptr; }
    // The bytes the running (or last) unpacking has written so far.
    qint64 bytesWritten() const { return m_bytesWritten; }

signals:
    void finished(const z7::ArchiveResult &result);

private:
    void threadFinished();

    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_bytesWritten{0};
    ArchiveResult m_result;   // written by the thread, read after it ended
};

} // namespace z7
