/*
 * Fetches the list of firmware versions from a server, and downloads and unpacks one entry of it.
 * A list comes in two requests, one after the other, and ends in listFetched. A download runs
 * through its files in turn, each finished file starting the next, then unpacks the archive, swaps
 * the result into the entry folder, searches it for images and ends in downloadFinished.
 * Everything is gathered in a temporary folder first, so a failure before the swap leaves the
 * earlier entry folder untouched. List fetches and downloads exclude each other.
 */
#include "firmware/webupdate.h"

#include "core/eventlog.h"
#include "core/fileutil.h"
#include "core/textutil.h"
#include "firmware/catalogue.h"
#include "firmware/firmwarearchive.h"
#include "firmware/sizetext.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRegularExpression>

#include <algorithm>

namespace z7 {

namespace {
// The order matters: releaseNotes and archive below are positions in this table, and m_file counts
// through it. With the archive last, unpacking follows its download directly.
const char *const entryFileSuffixes[] = {".txt", ".pdf", ".zip"};
constexpr int releaseNotes = 0;
constexpr qint64 maxNotesBytes = 16 << 20;
constexpr int archive = 2;

// Release notes are kept with CR LF line ends.
void normaliseLineEnds(const QString &fileName)
{
    QFile file(fileName);
    if (file.size() > maxNotesBytes || !file.open(QIODevice::ReadOnly))
        return;   // notes that long are no notes: they stay as they came
    // CR LF has to come first in the pattern, or each such pair would count as two line ends and
    // add an empty line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = QString::fromLatin1(file.readAll()).split(lineEnd);
    // Closed before the same file is written again below.
    file.close();
    // Text that ends with a line end leaves an empty last piece: "a\nb\n" splits into "a", "b" and
    // "". Kept, it would add a blank line to the notes.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    QString text;
    for (const QString &line : lines)
        text += line + QStringLiteral("\r\n");
    saveTextAsBytes(text, fileName);
}
} // namespace

WebUpdate::WebUpdate(QString serverSetting, QString webUpdateFolder, EventLog &eventLog, QObject *parent)
    : QObject(parent)
    , m_serverSetting(std::move(serverSetting))
    , m_server(firmwareServerUrl(m_serverSetting))
    , m_webUpdateFolder(std::move(webUpdateFolder))
    , m_eventLog(eventLog)
{
    m_network.setProxy(QNetworkProxy::NoProxy);
    m_network.setTransferTimeout(transferTimeoutMs);
    m_listTimer.setSingleShot(true);
    connect(&m_listTimer, &QTimer::timeout, this, [this] {
        endList(ListEnd::Failed, QStringLiteral("%1: no whole list within %2 s")
                                     .arg(m_server.toString(), QString::number(m_listTimeLimitMs / 1000.0)));
    });
    connect(&m_download, &HttpDownload::statusChanged, this, &WebUpdate::statusChanged);
    connect(&m_download, &HttpDownload::speedChanged, this, &WebUpdate::speedChanged);
    connect(&m_download, &HttpDownload::progressRangeChanged, this, &WebUpdate::progressRangeChanged);
    connect(&m_download, &HttpDownload::progressChanged, this, &WebUpdate::progressChanged);
    connect(&m_download, &HttpDownload::finished, this, &WebUpdate::fileFinished);
    connect(&m_unpacker, &ArchiveUnpacker::finished, this, &WebUpdate::archiveUnpacked);
}

WebUpdate::~WebUpdate()
{
    if (m_listReply) {
        // abort() makes the reply finish; disconnected first, it cannot call back into an object
        // that is being destroyed.
        m_listReply->disconnect(this);
        m_listReply->abort();
    }
}

// Returns false, with no signal to follow, when there is no server or other work is running. After
// true, the result comes with listFetched.
bool WebUpdate::fetchList()
{
    if (!hasServer() || isFetching() || isDownloading())
        return false;
    m_versions.clear();
    m_fetchingBeta = false;
    // One time limit spans both requests: it is not started again for the second.
    m_listTimer.start(m_listTimeLimitMs);
    getList(catalogueVersionsPath);
    return true;
}

void WebUpdate::getList(const char *path)
{
    m_listTooLong = false;
    m_listReply = m_network.get(serverRequest(firmwareResourceUrl(m_server, QLatin1String(path))));
    keepOnServer(m_listReply);
    connect(m_listReply, &QNetworkReply::finished, this, &WebUpdate::listPartArrived);
    connect(m_listReply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > maxCatalogueBytes && m_listReply) {
            // Set before abort(), because the reply finishes through it and listPartArrived reads
            // the flag to give the length as the reason instead of the abort.
            m_listTooLong = true;   // no catalogue is that long
            m_listReply->abort();
        }
    });
}

void WebUpdate::listPartArrived()
{
    QNetworkReply *reply = m_listReply;
    // Deleted later, since this runs inside the reply's own signal.
    reply->deleteLater();
    m_listReply = nullptr;
    // The length is checked again here, as progress signals need not report the last bytes before
    // the reply finishes.
    const bool tooLong = m_listTooLong || reply->bytesAvailable() > maxCatalogueBytes;
    if (reply->error() != QNetworkReply::NoError || tooLong) {
        const QString reason = tooLong ? QStringLiteral("longer than %1").arg(sizeText(maxCatalogueBytes)) : replyError(*reply);
        endList(ListEnd::Failed, QStringLiteral("%1: %2").arg(reply->url().toString(), reason));
        return;
    }
    // The first reply is held in m_versions until the second has come; a failure of either gives
    // no list at all.
    if (!m_fetchingBeta) {
        m_versions = reply->readAll();
        m_fetchingBeta = true;
        getList(catalogueBetaPath);
        return;
    }
    m_listTimer.stop();
    const QStringList lines = catalogueLines(m_versions, reply->readAll());
    m_versions.clear();
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE LIST: %1 lines from %2").arg(lines.size()).arg(m_server.toString()));
    emit listFetched(ListEnd::Fetched, lines);
}

// Ends a list fetch that did not come to its end.
void WebUpdate::endList(ListEnd end, const QString &reason)
{
    m_listTimer.stop();
    if (QNetworkReply *reply = m_listReply) {
        // Without the disconnect, abort() would run listPartArrived for this reply and report the
        // end a second time.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_listReply = nullptr;
    m_versions.clear();
    if (end == ListEnd::Stopped)
        m_eventLog.addEventInfo(QStringLiteral("FIRMWARE LIST: stopped"));
    else
        m_eventLog.addEventError(QStringLiteral("FIRMWARE LIST: %1").arg(reason));
    // Emitted last, when the timer, the reply and the partial list are already cleared.
    emit listFetched(end, {});
}

// False means that nothing was started and no signal follows. True means that downloadFinished
// reports the end, which for a folder that cannot be created happens before this call returns.
bool WebUpdate::download(const QString &entry, const QString &imageExtension)
{
    if (!hasServer() || isFetching() || isDownloading())
        return false;
    // The entry becomes part of folder names, file names and the download address, so it is
    // checked before any of them is built.
    if (const QString problem = plainNameProblem(entry); !problem.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("FIRMWARE DOWNLOAD: \"%1\" refused: %2").arg(escapedForDisplay(entry), problem));
        return false;
    }
    m_entry = entry;
    m_imageExtension = imageExtension;
    m_file = 0;
    m_stopping = false;
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE DOWNLOAD: %1 from %2").arg(entry, m_server.toString()));
    // Beside the entry folder, hidden, under a name of its own.
    m_fresh = forcePath(m_webUpdateFolder)
                  ? std::make_unique<QTemporaryDir>(m_webUpdateFolder + u'.' + entry + QStringLiteral(".download-XXXXXX"))
                  : nullptr;
    // No object means that the web update folder could not be made; an invalid one means that the
    // temporary folder in it could not, and then its error text is added.
    if (!m_fresh || !m_fresh->isValid()) {
        failDownload(QStringLiteral("Cannot create a folder for the download in %1%2")
                         .arg(m_webUpdateFolder, m_fresh ? QStringLiteral(": ") + m_fresh->errorString() : QString()));
        return true;
    }
    nextFile();
    return true;
}

void WebUpdate::stop()
{
    if (isFetching()) {
        endList(ListEnd::Stopped);
        return;
    }
    if (!isDownloading() || m_stopping)
        return;
    // Set before the running step is told to stop, so that its finishing handler already sees it.
    // A second call returns above.
    m_stopping = true;
    if (m_download.isRunning())
        m_download.stop();   // fileFinished ends the download
    else if (m_unpacker.isRunning())
        m_unpacker.stop();   // archiveUnpacked ends it
    // Otherwise one step has ended and the next has not begun: it ends there.
}

QString WebUpdate::fileName(int file) const
{
    return m_entry + QLatin1String(entryFileSuffixes[file]);
}

QString WebUpdate::archiveFile() const
{
    return freshFolder() + fileName(archive);
}

void WebUpdate::nextFile()
{
    // m_file runs through 0, 1 and 2 for the three files; at 3 all have been dealt with and the
    // archive is unpacked.
    if (m_file == static_cast<int>(std::size(entryFileSuffixes))) {
        unpack();
        return;
    }
    m_download.start(firmwareFileUrl(m_server, fileName(m_file)), freshFolder() + fileName(m_file));
}

void WebUpdate::fileFinished(HttpDownload::Result result)
{
    const QString name = fileName(m_file);
    switch (result) {
    case HttpDownload::Result::Done:
        if (m_file == releaseNotes) {
            // Notes that cannot be rewritten are logged and the download goes on, since the
            // firmware does not depend on them.
            try {
                normaliseLineEnds(freshFolder() + name);
            } catch (const FileError &error) {
                m_eventLog.addEventError(QStringLiteral("  %1: %2").arg(name, error.message()));
            }
        }
        m_eventLog.addEventInfo(QStringLiteral("  %1: %2").arg(name, sizeText(QFileInfo(freshFolder() + name).size())));
        break;
    case HttpDownload::Result::HeadFailed:
        // The notes and the PDF may be missing: they are logged as skipped and the next file is
        // tried.
        if (m_file == archive) {   // the firmware itself: nothing else can be offered
            failDownload(QStringLiteral("%1: %2").arg(name, m_download.errorText()));
            return;
        }
        m_eventLog.addEventError(QStringLiteral("  %1 skipped: %2").arg(name, m_download.errorText()));
        break;
    case HttpDownload::Result::Failed:
        m_eventLog.addEventError(QStringLiteral("  %1: %2").arg(name, m_download.errorText()));
        // A transfer that failed ends the whole download for any of the files, unlike a failed
        // head request, which does so just for the archive.
        endDownload({WebDownloadOutcome::Failed, m_download.errorText(), {}, {}, {}});
        return;
    case HttpDownload::Result::Stopped:
        break;
    }
    // m_stopping is checked as well, because a file may finish normally just as the stop is asked
    // for; the next one must not start then.
    if (result == HttpDownload::Result::Stopped || m_stopping) {
        m_eventLog.addEventError(QStringLiteral("  %1: download stopped").arg(name));
        endDownload({WebDownloadOutcome::Stopped, {}, {}, {}, {}});
        return;
    }
    ++m_file;
    nextFile();
}

void WebUpdate::unpack()
{
    if (!QFile::exists(archiveFile())) {
        failDownload(QStringLiteral("%1 was not downloaded").arg(fileName(archive)));
        return;
    }
    m_unpacker.start(archiveFile(), freshFolder(), m_archiveLimits);
    emit statusChanged(QStringLiteral("Unpacking %1").arg(fileName(archive)));
}

void WebUpdate::archiveUnpacked(const ArchiveResult &unpacked)
{
    // Checked before the result is looked at: after a stop, even a completely unpacked archive is
    // dropped.
    if (m_stopping) {
        m_eventLog.addEventError(QStringLiteral("  %1: unpacking stopped").arg(fileName(archive)));
        endDownload({WebDownloadOutcome::Stopped, {}, {}, {}, {}});
        return;
    }
    emit statusChanged(QStringLiteral("Done"));
    QStringList problems = unpacked.problems;
    qsizetype problemCount = unpacked.problemCount;
    // An error of the archive as a whole goes in front of the problems of its single files and is
    // counted with them: two problems and an error make three.
    if (!unpacked.error.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("  %1 not unpacked: %2").arg(fileName(archive), unpacked.error));
        problems.prepend(QStringLiteral("\"%1\": %2").arg(fileName(archive), unpacked.error));
        ++problemCount;
    }
    for (const QString &file : unpacked.unpacked)
        m_eventLog.addEventInfo(QStringLiteral("  unpacked %1").arg(QFileInfo(file).fileName()));
    // Goes by the unpacker's own count, since the error of the whole archive has been logged
    // above.
    if (unpacked.problemCount > 0) {
        m_eventLog.addEventError(QStringLiteral("  not unpacked: %1")
                                     .arg(listedInBrief(unpacked.problems, unpacked.problemCount, QStringLiteral("; "))));
    }
    // An archive that did not unpack whole is no firmware to offer.
    if (problemCount > 0) {
        failDownload(QStringLiteral("Not unpacked from the archive:\n\r")
                     + listedInBrief(problems, problemCount, QStringLiteral("\n\r")));
        return;
    }
    // Removed while still in the temporary folder, so that the archive does not move into the
    // entry folder with the rest.
    deleteFileIfExists(archiveFile());   // unpacked
    QString error;
    if (!replaceEntryFolder(&error)) {
        failDownload(error);
        return;
    }
    searchImages({});
}

// The whole download takes the entry folder's place; the folder that was
// there goes only once the new one is in it.
bool WebUpdate::replaceEntryFolder(QString *error)
{
    // Copied now, because the temporary folder object is given up below while its path is still
    // needed.
    const QString fresh = m_fresh->path();
    const QString target = QDir::cleanPath(entryFolder(m_entry));
    const QString old = fresh + QStringLiteral(".old");
    const bool hadOne = QFileInfo::exists(target);
    // The existing folder is moved aside, not deleted, so that it can be put back if the second
    // rename fails.
    if (hadOne && !QDir().rename(target, old)) {
        *error = QStringLiteral("Cannot replace the folder %1").arg(target);
        return false;
    }
    if (!QDir().rename(fresh, target)) {
        if (hadOne)
            QDir().rename(old, target);
        *error = QStringLiteral("Cannot replace the folder %1").arg(target);
        return false;
    }
    // The folder now lives under the entry's name; the temporary object must no longer try to
    // remove its former path.
    m_fresh->setAutoRemove(false);
    m_fresh.reset();
    // The new folder is already in place, so a remainder of the old one that cannot be removed
    // does not make the download fail.
    if (hadOne)
        QDir(old).removeRecursively();
    return true;
}

void WebUpdate::searchImages(WebDownloadOutcome outcome)
{
    const QString folder = entryFolder(m_entry);
    outcome.source = firmwareFileUrl(m_server, fileName(archive)).toString();
    // Without an extension no search is made, and the outcome goes out with an empty image list.
    if (!m_imageExtension.isEmpty()) {
        QStringList found;
        findFilesToList(folder, u'*' + m_imageExtension, &found);
        for (const QString &file : std::as_const(found)) {
            // A folder whose name ends in the extension matches the pattern too, but is no image.
            if (QFileInfo(file).isFile())
                outcome.images.append(file);
        }
        // Sorted, so that the order does not depend on how the folder was searched.
        std::sort(outcome.images.begin(), outcome.images.end());
    }
    if (outcome.images.isEmpty())
        m_eventLog.addEventError(QStringLiteral("  no firmware file (*%1) in %2").arg(m_imageExtension, folder));
    for (const QString &image : std::as_const(outcome.images)) {
        // Digests stand at the same positions as their images. A file that cannot be read adds an
        // empty string, which keeps the two lists in step.
        outcome.digests.append(fileSha256(image));
        m_eventLog.addEventInfo(QStringLiteral("  firmware file %1").arg(image));
        m_eventLog.addEventInfo(QStringLiteral("  SHA-256 of %1: %2, from %3")
                                    .arg(QFileInfo(image).fileName(), outcome.digests.last(), outcome.source));
    }
    endDownload(outcome);
}

void WebUpdate::failDownload(const QString &error)
{
    // Logged first, because endDownload clears the entry's name.
    m_eventLog.addEventError(QStringLiteral("FIRMWARE DOWNLOAD: %1 failed: %2").arg(m_entry, error));
    endDownload({WebDownloadOutcome::Failed, error, {}, {}, {}});
}

void WebUpdate::endDownload(WebDownloadOutcome outcome)
{
    // After a successful swap m_fresh is already empty, so this removes nothing of the new entry
    // folder. The state is cleared before the signal goes out.
    m_fresh.reset();   // what a download that did not end whole left: gone
    m_entry.clear();
    m_stopping = false;
    emit downloadFinished(outcome);
}

QString fileSha256(const QString &fileName)
{
    QFile file(fileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is hashed from the device without being read into one buffer here. An empty result
    // means that it could not be opened or read; an empty file still has a digest.
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace z7
