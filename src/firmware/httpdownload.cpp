/*
 * Downloads one file in steps driven by reply signals. start() sends a HEAD; headFinished() opens
 * the part file and picks ranges or one plain GET; bodyArrived() writes what comes; getFinished()
 * checks its length; rangeDone() asks for the next range or lets complete() rename the file. One
 * reply is current at a time, in m_reply, and send() resets the counters that belong to it. Apart
 * from a failed HEAD, errors go through fail(), after which the caller must return at once.
 * Receivers may stop or restart the download inside a signal, so steps that emit midway check
 * goesOn() before continuing.
 */
#include "firmware/httpdownload.h"

#include "core/textutil.h"
#include "firmware/sizetext.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

#include <climits>

namespace z7 {

namespace {
const char *const refusedRedirectProperty = "z7RefusedRedirect";

int portOf(const QUrl &url)
{
    // Fills in the default port, so an https address with :443 written out equals the same address
    // without it.
    return url.port(url.scheme().compare(u"https", Qt::CaseInsensitive) == 0 ? 443 : 80);
}

bool sameServer(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
           && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}
} // namespace

QNetworkRequest serverRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    // With this policy Qt holds each redirect until redirectAllowed() is emitted, so a reply to
    // such a request needs keepOnServer() for redirects to be followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    return request;
}

void keepOnServer(QNetworkReply *reply)
{
    const QUrl origin = reply->request().url();
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin](const QUrl &target) {
        // A relative target takes scheme and host from origin. That stays the address first
        // requested, so every hop of a redirect chain is compared with it and not with the hop
        // before.
        const QUrl resolved = origin.resolved(target);
        if (sameServer(origin, resolved)) {
            emit reply->redirectAllowed();
            return;
        }
        // Stored before abort(), because abort() makes the reply emit finished(), and the handler
        // then asks replyError() for the reason.
        reply->setProperty(refusedRedirectProperty,
                           QStringLiteral("%1: the server sends the request on to another server (%2); "
                                          "only addresses on the firmware web server itself are followed")
                               .arg(origin.toString(), escapedForDisplay(resolved.toString())));
        reply->abort();
    });
}

QString replyError(const QNetworkReply &reply)
{
    // The stored refusal comes first, as the reply's own error after abort() would only tell of a
    // cancelled operation.
    const QVariant refused = reply.property(refusedRedirectProperty);
    if (refused.isValid())
        return refused.toString();
    return escapedForDisplay(reply.errorString());
}

void SpeedMeter::begin(qint64 nowMs)
{
    m_time = nowMs;
    m_bytes = 0;
}

std::optional<QString> SpeedMeter::work(qint64 bytes, qint64 nowMs, const QLocale &locale)
{
    if (nowMs == m_time)
        return std::nullopt;   // bytes of this moment count towards the next value
    // Bytes per millisecond are thousands of bytes per second: 40960 bytes in 20 ms give 2048.
    const double rate = static_cast<double>(bytes - m_bytes) / static_cast<double>(nowMs - m_time);
    m_time = nowMs;
    m_bytes = bytes;
    return locale.toString(rate, 'f', 2) + QStringLiteral(" KB/s");
}

HttpDownload::HttpDownload(QNetworkAccessManager &manager, QObject *parent)
    : QObject(parent)
    , m_manager(manager)
{
    m_clock.start();
}

HttpDownload::~HttpDownload()
{
    // The reply is dropped first so that its signals no longer reach an object being destroyed;
    // finished() is not emitted here.
    if (isRunning()) {
        dropReply();
        m_file.close();
        m_file.remove();
    }
}

bool HttpDownload::start(const QUrl &url, const QString &fileName)
{
    if (url.isEmpty() || fileName.isEmpty() || isRunning())
        return false;
    m_running = true;
    // The number tells this run from one started later inside a signal, when m_running alone would
    // be true again.
    const quint64 run = ++m_run;
    m_url = url;
    m_fileName = fileName;
    m_error.clear();
    m_length = -1;
    m_position = 0;
    m_progressShift = 0;
    // A receiver of these signals may stop the download (or stop it and
    // start another): the run goes on only while it is still this one.
    emit statusChanged(QString());
    if (goesOn(run))
        emit progressChanged(0);
    if (goesOn(run))
        emit statusChanged(QStringLiteral("Prüfe Header"));
    // Still true, since the download had begun: the stop() that ended this run has already emitted
    // finished() for it.
    if (!goesOn(run))
        return true;
    send(m_manager.head(request()));
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::headFinished);
    return true;
}

void HttpDownload::stop()
{
    if (!isRunning())
        return;
    // Comes before finish(), so that aborting the request cannot run headFinished() or
    // getFinished() and report a second result.
    dropReply();
    m_file.close();
    m_file.remove();
    m_error = QStringLiteral("stopped");
    finish(Result::Stopped);
}

QNetworkRequest HttpDownload::request() const
{
    return serverRequest(m_url);
}

// Shared by HEAD and GET; callers connect their own handlers afterwards. m_received starts at 0
// for every answer, while m_position keeps the place in the file across ranges.
void HttpDownload::send(QNetworkReply *reply)
{
    keepOnServer(reply);
    m_reply = reply;
    m_received = 0;
    m_answerChecked = false;
    m_wholeFile = false;
    m_speed.begin(m_clock.elapsed());
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (const std::optional<QString> text = m_speed.work(received, m_clock.elapsed()))
            emit speedChanged(*text);
    });
}

void HttpDownload::headFinished()
{
    QNetworkReply *reply = m_reply;
    if (reply->error() != QNetworkReply::NoError) {
        m_error = replyError(*reply);
        dropReply();
        finish(Result::HeadFailed);
        return;
    }
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    m_length = length.isValid() ? length.toLongLong() : -1;
    dropReply();
    if (m_length > m_maxFileBytes) {
        failTooLong(m_length);
        return;
    }

    const quint64 run = m_run;
    if (m_length < 0)
        emit statusChanged(QStringLiteral("Normalles herunterladen"));
    else {
        // Progress signals carry an int, so larger lengths are halved until they fit. A length of
        // 3221225472 gives a shift of 1 and a maximum of 1610612736; scaled() applies the same
        // shift to positions.
        while ((m_length >> m_progressShift) > INT_MAX)
            ++m_progressShift;
        emit progressRangeChanged(scaled(m_length));
    }
    if (goesOn(run))
        emit statusChanged(QStringLiteral("Erstelle Datei"));
    if (!goesOn(run))
        return;
    m_file.setFileName(partFileName(m_fileName));
    // Truncate discards what an earlier run may have left in the part file, since a download
    // begins at byte 0 and is not resumed.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("Cannot create %1: %2").arg(m_file.fileName(), m_file.errorString()));
        return;
    }
    if (m_length < 0)
        requestWhole();
    else if (m_length == 0)
        complete();   // nothing to ask for: a range of an empty file cannot be satisfied
    else
        requestRange();
}

void HttpDownload::requestRange()
{
    const qint64 remaining = m_length - m_position;
    QByteArray range = "bytes=" + QByteArray::number(m_position) + '-';
    // A file of 100000 bytes is asked for as 0-40959, 40960-81919 and then "81920-" with an open
    // end. m_rangeEnd is 99999 for that last one, so the answer can be checked like the others.
    if (remaining > chunkSize) {
        m_rangeEnd = m_position + chunkSize - 1;
        range += QByteArray::number(m_rangeEnd);
    } else {
        m_rangeEnd = m_length - 1;
    }
    QNetworkRequest ranged = request();
    ranged.setRawHeader("Range", range);
    send(m_manager.get(ranged));
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::bodyArrived);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::getFinished);
}

void HttpDownload::requestWhole()
{
    m_rangeEnd = -1;
    send(m_manager.get(request()));
    connect(m_reply, &QNetworkReply::readyRead, this, &HttpDownload::bodyArrived);
    connect(m_reply, &QNetworkReply::finished, this, &HttpDownload::getFinished);
}

// Decides from the status line and headers what the body is; false (and
// the download failed) when it is not what was asked for.
bool HttpDownload::checkAnswer()
{
    // Set before the checks, so that status and headers are judged once per answer and not for
    // each piece of the body.
    m_answerChecked = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200) {
        // The whole file, also when a range was asked for: take it once.
        m_wholeFile = true;
        // Earlier ranges may already be in the part file. The full body starts over at byte 0, so
        // they are cut off first; otherwise it would be appended to them.
        if (m_file.size() > 0 && (!m_file.resize(0) || !m_file.seek(0))) {
            fail(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
            return false;
        }
        return true;
    }
    // A 206 fits only a request for a range; requestWhole() sets m_rangeEnd to -1, so a partial
    // answer to a plain GET is refused.
    if (status != 206 || m_rangeEnd < 0) {
        fail(QStringLiteral("%1: unexpected answer %2 from the server").arg(m_url.toString()).arg(status));
        return false;
    }
    static const QRegularExpression contentRange(QStringLiteral("^bytes (\\d+)-(\\d+)/(\\d+|\\*)$"));
    const QString header = QString::fromLatin1(m_reply->rawHeader("Content-Range")).trimmed();
    const QRegularExpressionMatch match = contentRange.match(header);
    // The bytes are written at the file's current position without seeking, so a different range
    // would end up in the wrong place. A total of "*" is accepted, as HTTP lets a server leave the
    // full length open.
    const bool sameRange = match.hasMatch() && match.captured(1).toLongLong() == m_position
                           && match.captured(2).toLongLong() == m_rangeEnd
                           && (match.captured(3) == u"*" || match.captured(3).toLongLong() == m_length);
    if (!sameRange) {
        fail(QStringLiteral("%1: the server sent \"%2\" for the bytes %3-%4 of %5")
                 .arg(m_url.toString(), header.isEmpty() ? QStringLiteral("no Content-Range") : escapedForDisplay(header))
                 .arg(m_position)
                 .arg(m_rangeEnd)
                 .arg(m_length));
        return false;
    }
    return true;
}

void HttpDownload::bodyArrived()
{
    if (m_reply->error() != QNetworkReply::NoError
        || m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
        return;   // an error page: getFinished reports the error
    if (!m_answerChecked && !checkAnswer())
        return;
    const QByteArray bytes = m_reply->readAll();
    m_received += bytes.size();
    // A whole-file answer may come without a length or longer than named, so the limit is checked
    // against the running count before each write.
    if (m_wholeFile && m_received > m_maxFileBytes) {
        failTooLong(-1);
        return;
    }
    // For the range 40960-81919, 40960 received bytes reach 81920 and pass; one more gives 81921
    // and fails before it is written.
    if (!m_wholeFile && m_rangeEnd >= 0 && m_position + m_received > m_rangeEnd + 1) {
        fail(QStringLiteral("%1: the server sent more than the bytes %2-%3")
                 .arg(m_url.toString())
                 .arg(m_position)
                 .arg(m_rangeEnd));
        return;
    }
    if (m_file.write(bytes) != bytes.size())
        fail(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
}

void HttpDownload::getFinished()
{
    if (m_reply->error() != QNetworkReply::NoError) {
        fail(QStringLiteral("%1: %2").arg(m_url.toString(), replyError(*m_reply)));
        return;
    }
    bodyArrived();   // whatever is left, and the check of an empty answer
    if (!m_reply)
        return;   // it failed
    if (m_wholeFile || m_rangeEnd < 0) {
        // The whole file: as long as the server said, in this answer and in its HEAD.
        const QVariant answered = m_reply->header(QNetworkRequest::ContentLengthHeader);
        // A length that was not named is -1 and is skipped; when both are known, the received
        // count must equal both.
        for (const qint64 named : {answered.isValid() ? answered.toLongLong() : qint64{-1}, m_length}) {
            if (named >= 0 && m_received != named) {
                fail(QStringLiteral("%1: the server sent %2 bytes of a file of %3 bytes")
                         .arg(m_url.toString())
                         .arg(m_received)
                         .arg(named));
                return;
            }
        }
        m_position = m_file.size();
        dropReply();
        complete();
        return;
    }
    // The Content-Range header only announces the range, so the body is counted too: 81920-99999
    // must bring 18080 bytes.
    if (m_received != m_rangeEnd - m_position + 1) {
        fail(QStringLiteral("%1: the server sent %2 bytes for the bytes %3-%4")
                 .arg(m_url.toString())
                 .arg(m_received)
                 .arg(m_position)
                 .arg(m_rangeEnd));
        return;
    }
    dropReply();
    rangeDone();
}

void HttpDownload::rangeDone()
{
    const quint64 run = m_run;
    emit progressChanged(scaled(m_position));
    if (goesOn(run))
        emit statusChanged(sizeText(m_position) + u'/' + sizeText(m_length));
    if (!goesOn(run))
        return;
    // Moved on only after goesOn(): a receiver that restarted the download has its own m_position,
    // which must not be overwritten.
    m_position = m_rangeEnd + 1;
    if (m_position < m_length)
        requestRange();
    else
        complete();
}

void HttpDownload::complete()
{
    // Writes out QFile's buffer while an error can still be noticed, so a full disk fails here and
    // no short file gets the final name.
    const bool flushed = m_file.flush();
    m_file.close();
    if (!flushed || m_file.error() != QFileDevice::NoError) {
        fail(QStringLiteral("Cannot write %1: %2").arg(m_file.fileName(), m_file.errorString()));
        return;
    }
    // QFile::rename() does not overwrite, so an older file has to go first. That happens only
    // after the new content is written and closed, so earlier failures in the transfer leave it
    // alone.
    if (QFile::exists(m_fileName) && !QFile::remove(m_fileName)) {
        fail(QStringLiteral("Cannot replace %1").arg(m_fileName));
        return;
    }
    if (!m_file.rename(m_fileName)) {
        fail(QStringLiteral("Cannot rename %1 to %2: %3").arg(m_file.fileName(), m_fileName, m_file.errorString()));
        return;
    }
    m_running = false;   // the file is there: nothing left to stop
    emit statusChanged(QStringLiteral("Done"));
    if (m_length >= 0)
        emit progressChanged(scaled(m_length));
    else
        emit speedChanged(QString());
    emit finished(Result::Done);
}

void HttpDownload::fail(const QString &message)
{
    dropReply();
    m_file.close();
    m_file.remove();
    // Set before finish(), so that errorText() already gives the reason when finished() arrives.
    m_error = message;
    finish(Result::Failed);
}

// `bytes` is the length the server named; -1 when it sent more than it may.
void HttpDownload::failTooLong(qint64 bytes)
{
    const QString limit = sizeText(m_maxFileBytes);
    if (bytes >= 0)
        fail(QStringLiteral("%1 is %2 long, longer than the %3 a firmware file may be")
                 .arg(m_url.toString(), sizeText(bytes), limit));
    else
        fail(QStringLiteral("%1 is longer than the %2 a firmware file may be").arg(m_url.toString(), limit));
}

void HttpDownload::finish(Result result)
{
    // Cleared before the signal because start() refuses while it is set, and a receiver may want
    // to start the next download.
    m_running = false;
    emit finished(result);
}

// Lets go of the current request without hearing from it again.
void HttpDownload::dropReply()
{
    if (QNetworkReply *reply = m_reply) {
        // Disconnected before abort(), which emits finished() and would otherwise call back into
        // the handlers here.
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        // Deleted later, not at once, because this often runs inside a slot called by that same
        // reply.
        reply->deleteLater();
    }
    m_reply = nullptr;
}

int HttpDownload::scaled(qint64 bytes) const
{
    return static_cast<int>(bytes >> m_progressShift);
}

} // namespace z7
