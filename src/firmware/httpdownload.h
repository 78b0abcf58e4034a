#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkRequest;

namespace z7 {

// A request to the firmware web server: for the bytes as stored (ranges and
// lengths count those, not a packed form), and redirects only as
// keepOnServer() allows them.
QNetworkRequest serverRequest(const QUrl &url);
// Lets `reply` follow redirects only to the scheme, host and port it was
// sent to; a redirect anywhere else ends it, and replyError() says where
// the server wanted to send it.
void keepOnServer(QNetworkReply *reply);
// Why a request failed, fit to show: the refused redirect, or the network
// error with the server's words escaped.
QString replyError(const QNetworkReply &reply);

// The transfer speed shown beside a download: bytes per millisecond since
// the last shown value ("%.2f KB/s"), measured anew for every request.
class SpeedMeter
{
public:
    void begin(qint64 nowMs);
    // The text to show for the transfer's byte count so far; nothing while
    // no time has passed since the last value.
    std::optional<QString> work(qint64 bytes, qint64 nowMs, const QLocale &locale = QLocale());

private:
    qint64 m_time = 0;
    qint64 m_bytes = 0;
};

// Fetches one file over HTTP without blocking: a HEAD request for its
// length, then GET requests for 40960-byte ranges (each answer must be 206
// with the Content-Range asked for), or one plain GET when the server gives
// no length. A server that ignores ranges and sends the whole file is taken
// at its first answer, when it is as long as the server said. A file longer
// than maxFileBytes() fails (before a byte comes when the server names its
// length), and so does one that comes shorter than the length named. The bytes go to
// "<file>.part", which becomes the file only when it is complete; a failed
// or stopped download removes it.
class HttpDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 chunkSize = 40960;
    // No firmware file (archive, notes, manual) is longer.
    static constexpr qint64 maxFileBytesDefault = qint64{64} << 20;

    enum class Result {
        Done,         // the file is there
        HeadFailed,   // the HEAD request failed: nothing was created
        Failed,       // a GET or the file failed: errorText() says why
        Stopped       // stop() ended it
    };
    Q_ENUM(Result)

    explicit HttpDownload(QNetworkAccessManager &manager, QObject *parent = nullptr);
    ~HttpDownload() override;

    // False, and nothing happens, when the address or the file name is
    // empty or a download runs; otherwise finished() follows.
    bool start(const QUrl &url, const QString &fileName);
    // Ends a running download at once with Result::Stopped.
    void stop();
    bool isRunning() const { return m_running; }

    static QString partFileName(const QString &fileName) { return fileName + QStringLiteral(".part"); }
    const QString &errorText() const { return m_error; }
    qint64 maxFileBytes() const { return m_maxFileBytes; }
    void setMaxFileBytes(qint64 bytes) { m_maxFileBytes = bytes; }
    // The length the server gave for the file, -1 when none.
    qint64 contentLength() const { return m_length; }

signals:
    void statusChanged(const QString &status);
    void speedChanged(const QString &speed);
    void progressRangeChanged(int maximum);
    void progressChanged(int position);
    void finished(HttpDownload::Result result);

private:
    QNetworkRequest request() const;
    void send(QNetworkReply *reply);
    void headFinished();
    void requestRange();
    void requestWhole();
    void bodyArrived();
    void getFinished();
    bool checkAnswer();
    void rangeDone();
    void complete();
    void fail(const QString &message);
    void failTooLong(qint64 bytes);
    void finish(Result result);
    void dropReply();
    int scaled(qint64 bytes) const;
    // Whether the run that was current at `run` goes on after a signal
    // (whose receiver may have stopped it, or stopped it and started anew).
    bool goesOn(quint64 run) const { return m_running && m_run == run; }

    QNetworkAccessManager &m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_running = false;
    quint64 m_run = 0;         // counts the starts
    QUrl m_url;
    QString m_fileName;
    QFile m_file;
    QString m_error;
    qint64 m_length = -1;
    qint64 m_maxFileBytes = maxFileBytesDefault;
    qint64 m_position = 0;
    qint64 m_rangeEnd = -1;    // last byte asked for; -1 for a plain GET
    qint64 m_received = 0;     // body bytes of the current answer
    bool m_answerChecked = false;
    bool m_wholeFile = false;  // the answer is the whole file
    int m_progressShift = 0;   // the bar counts bytes >> this
    QElapsedTimer m_clock;
    SpeedMeter m_speed;
};

} // namespace z7
