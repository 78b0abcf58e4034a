#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class Server;
}

namespace z7::sim {

// The firmware web server: the catalogue and the entries' files below
// "/download/firmware/", served from a folder, with HEAD and byte ranges.
class FirmwareWebServer
{
public:
    struct Faults
    {
        int failRequest = -1;          // answer the Nth request (1 = the first) with 500
        bool noContentLength = false;  // send files without a content length
    };

    explicit FirmwareWebServer(QString root);
    ~FirmwareWebServer();
    FirmwareWebServer(const FirmwareWebServer &) = delete;
    FirmwareWebServer &operator=(const FirmwareWebServer &) = delete;

    // Port 0 picks a free port.
    bool start(const QString &host, int port);
    void stop();
    int port() const { return m_port; }
    QString baseUrl() const;
    int requestCount() const { return m_requests.load(); }

    void setFailRequest(int n) { m_failRequest = n; }
    void setNoContentLength(bool on) { m_noContentLength = on; }
    void setIgnoreRanges(bool on) { m_ignoreRanges = on; }   // answer a range request with the whole file (200)
    // Answers requests for `path` with 302 to `location` (any address).
    void setRedirect(const QString &path, const QString &location);
    // Sends the files one byte at a time, with this pause before each; 0 at once.
    void setTrickle(int pauseMs) { m_tricklePauseMs = pauseMs; }
    // Announces each file's whole length but closes the connection after
    // its first `bytes` bytes, as a dropped transfer does; -1 sends all.
    void setCutShort(qint64 bytes) { m_cutShort = bytes; }
    // Every request so far: "HEAD <path>" or "GET <path>" with " <Range header>" when one was sent.
    QStringList requestLog() const;

    // Writes a demo catalogue (released and beta lists) with zipped images
    // for several models, each carrying a valid date stamp.
    static bool buildDemoCatalogue(const QString &folder);

private:
    QString m_root;
    QString m_host;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = -1;
    std::atomic<int> m_requests{0};
    std::atomic<int> m_failRequest{-1};
    std::atomic<bool> m_noContentLength{false};
    std::atomic<bool> m_ignoreRanges{false};
    std::atomic<int> m_tricklePauseMs{0};
    std::atomic<qint64> m_cutShort{-1};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_logMutex;   // guards the log and the redirects
    QStringList m_requestLog;
    QHash<QString, QString> m_redirects;
};

} // namespace z7::sim
