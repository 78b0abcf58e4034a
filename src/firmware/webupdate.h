#pragma once

#include "firmware/firmwarearchive.h"
#include "firmware/httpdownload.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace z7 {

class EventLog;

// How a firmware download ended. Only Searched offers images, and only
// images of this download.
struct WebDownloadOutcome
{
    enum End { Searched, Failed, Stopped };
    End end = Searched;
    QString error;           // Failed: what went wrong
    QStringList images;      // Searched: the entry folder's firmware files, by name
    QStringList digests;     // the SHA-256 of each image, in hexadecimal
    QString source;          // Searched: the archive the images came from
};

// The SHA-256 of a file in hexadecimal; empty when it cannot be read.
QString fileSha256(const QString &fileName);

// The firmware web server's side of the firmware page: fetching the
// catalogue, and downloading an entry (release notes, manual, archive)
// into its folder below webupdate/, unpacking the archive and looking for
// the firmware files there. Requests go to the server of the setting only
// (redirects to another scheme, host or port fail). Everything runs on the
// event loop but the unpacking, which has a thread of its own; the page
// follows the signals.
//
// A download goes into a fresh folder beside the entry's and takes the
// entry folder's place only when whole: the archive fetched and every member
// unpacked. A failed step on the archive (its HEAD, a GET, the unpacking)
// fails the download and leaves the entry folder as it was, and nothing in
// it is offered; release notes and a manual whose HEAD fails are skipped.
class WebUpdate : public QObject
{
    Q_OBJECT
public:
    // A request that sends and receives nothing for this long fails.
    static constexpr int transferTimeoutMs = 20000;
    // A catalogue longer than this is refused.
    static constexpr qint64 maxCatalogueBytes = 1 << 20;
    // Both catalogues must have come within this time.
    static constexpr int listTimeLimitMs = 60000;
    // The firmware list shows no more entries than this.
    static constexpr qsizetype maxListEntries = 1000;
    // How settings.ini names the server's base address.
    static constexpr const char *settingKey = "FirmwareServer";

    // `serverSetting` as settings.ini holds it (may be empty or invalid);
    // `webUpdateFolder` ends with "/".
    WebUpdate(QString serverSetting, QString webUpdateFolder, EventLog &eventLog, QObject *parent = nullptr);
    ~WebUpdate() override;

    const QString &serverSetting() const { return m_serverSetting; }
    bool hasServer() const { return m_server.isValid(); }
    const QUrl &server() const { return m_server; }
    const QString &webUpdateFolder() const { return m_webUpdateFolder; }
    QString entryFolder(const QString &entry) const { return m_webUpdateFolder + entry + u'/'; }
    QNetworkAccessManager &network() { return m_network; }
    void setListTimeLimit(int ms) { m_listTimeLimitMs = ms; }
    void setArchiveLimits(const ArchiveLimits &limits) { m_archiveLimits = limits; }

    enum class ListEnd { Fetched, Failed, Stopped };

    // Fetches the released and the test catalogue; listFetched follows.
    // False while a fetch or a download runs, or without a server.
    bool fetchList();
    bool isFetching() const { return m_listReply != nullptr; }

    // Downloads the entry's three files, unpacks its archive and lists the
    // files ending with `imageExtension`; downloadFinished follows. False
    // while something runs, without a server, or for an entry that is not
    // a plain name.
    bool download(const QString &entry, const QString &imageExtension);
    // Stops the running list fetch, or the running download with its
    // unpacking; listFetched or downloadFinished follows.
    void stop();
    bool isDownloading() const { return !m_entry.isEmpty(); }

signals:
    // The catalogue lines (both lists, sorted) when it was fetched.
    void listFetched(z7::WebUpdate::ListEnd end, const QStringList &lines);
    void downloadFinished(const z7::WebDownloadOutcome &outcome);
    void statusChanged(const QString &status);
    void speedChanged(const QString &speed);
    void progressRangeChanged(int maximum);
    void progressChanged(int position);

private:
    void getList(const char *path);
    void listPartArrived();
    void endList(ListEnd end, const QString &reason = {});
    void nextFile();
    void fileFinished(HttpDownload::Result result);
    void unpack();
    void archiveUnpacked(const ArchiveResult &unpacked);
    void searchImages(WebDownloadOutcome outcome);
    void endDownload(WebDownloadOutcome outcome);
    void failDownload(const QString &error);
    bool replaceEntryFolder(QString *error);
    QString freshFolder() const { return m_fresh->path() + u'/'; }
    QString archiveFile() const;
    QString fileName(int file) const;

    QString m_serverSetting;
    QUrl m_server;
    QString m_webUpdateFolder;
    EventLog &m_eventLog;
    // Where the running download goes until it is whole; it outlives the
    // download and the unpacking that write into it.
    std::unique_ptr<QTemporaryDir> m_fresh;
    QNetworkAccessManager m_network;
    HttpDownload m_download{m_network};
    ArchiveUnpacker m_unpacker;
    ArchiveLimits m_archiveLimits = ArchiveLimits::firmware();

    QPointer<QNetworkReply> m_listReply;
    QByteArray m_versions;    // the released list, while the test list comes
    bool m_fetchingBeta = false;
    bool m_listTooLong = false;
    QTimer m_listTimer;
    int m_listTimeLimitMs = listTimeLimitMs;

    QString m_entry;          // the entry being downloaded; empty when none
    QString m_imageExtension;
    int m_file = 0;           // which of the entry's files is next
    bool m_stopping = false;  // stop() came while the download ran
};

} // namespace z7
