/*
 * Serves firmware files over HTTP and can misbehave on request, so that a client's handling of bad
 * transfers can be tried. A handler ahead of the routing logs and counts requests and deals with
 * redirects and the simulated failure; the download route then picks one way of sending the file.
 * Requests run on the HTTP library's threads while the setters are called from outside, hence the
 * atomics and the mutex. The rest writes a demo catalogue into a folder that such a server can use
 * as its root.
 */
#include "modemsim/firmwareweb.h"

#include "core/modeltable.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <httplib.h>
#include <zip.h>

namespace z7::sim {

FirmwareWebServer::FirmwareWebServer(QString root)
    : m_root(std::move(root))
    , m_server(std::make_unique<httplib::Server>())
{
    // An idle connection is dropped after one second, so it cannot hold up stop() for long.
    m_server->set_keep_alive_timeout(1);
    m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
        QString entry = QString::fromStdString(request.method + ' ' + request.path);
        if (request.has_header("Range"))
            entry += u' ' + QString::fromStdString(request.get_header_value("Range"));
        // The target is copied out under the lock, which is released before the answer is built.
        QString redirect;
        {
            const std::lock_guard lock(m_logMutex);
            m_requestLog.append(entry);
            redirect = m_redirects.value(QString::fromStdString(request.path));
        }
        if (!redirect.isEmpty()) {
            // A redirected request uses up a number but is never failed: with failRequest 2 and
            // the second request redirected, no request gets the 500.
            ++m_requests;
            response.set_redirect(redirect.toStdString());
            return httplib::Server::HandlerResponse::Handled;
        }
        // The atomic increment gives each request its own number even when several arrive at once.
        // Counting starts at 1, so the default of -1 matches none.
        if (++m_requests == m_failRequest.load()) {
            response.status = 500;
            response.set_content("simulated server failure", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The pattern takes a single path segment, so subfolders are not served. The library also
    // sends HEAD requests through Get routes.
    m_server->Get(R"(/download/firmware/([^/]+))", [this](const httplib::Request &request, httplib::Response &response) {
        const QString name = QString::fromStdString(request.matches[1]);
        if (name.contains(QStringLiteral("..")) || name.contains(u'\\')) {
            response.status = 404;
            return;
        }
        QFile file(QDir(m_root).filePath(name));
        if (!file.open(QIODevice::ReadOnly)) {
            response.status = 404;
            return;
        }
        if (m_ignoreRanges) {
            // cpp-httplib cuts any answer to the ranges asked for; a server
            // that ignores them has to forget them.
            const_cast<httplib::Request &>(request).ranges.clear();
        }
        // The content providers below run after this handler has returned, so they share ownership
        // of the bytes.
        auto content = std::make_shared<std::string>(file.readAll().toStdString());
        // The ways of sending are tried in a fixed order: trickling wins over cutting short, and
        // that over leaving out the length. The pause is read once, so a change affects later
        // requests only.
        if (const int pauseMs = m_tricklePauseMs; pauseMs > 0) {
            response.set_chunked_content_provider("application/octet-stream", [this, content, pauseMs](size_t offset,
                                                                                                       httplib::DataSink &sink) {
                // A pause in short steps, so a client that gives up or a stopping server ends it soon.
                for (int waited = 0; waited < pauseMs; waited += 5) {
                    if (m_stopping || !sink.is_writable())
                        return false;
                    // The last step is shortened to fit: a pause of 12 ms is slept as 5, 5 and 2.
                    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(5, pauseMs - waited)));
                }
                // The end is tested after the pause, so the closing chunk too comes one pause
                // after the last byte.
                if (offset >= content->size()) {
                    sink.done();
                    return true;
                }
                return sink.write(content->data() + offset, 1);
            });
            return;
        }
        if (const qint64 cut = m_cutShort; cut >= 0) {
            response.set_content_provider(content->size(), "application/octet-stream",
                                          [content, cut](size_t offset, size_t length, httplib::DataSink &sink) {
                                              // The cut is a position in the file, not a count
                                              // within a range. With 100 bytes and a cut at 40, a
                                              // full request sends 40 and then drops, and a range
                                              // from 50 on sends nothing. A cut at or past the end
                                              // changes nothing.
                                              const size_t end = std::min(offset + length, static_cast<size_t>(cut));
                                              if (offset < end)
                                                  sink.write(content->data() + offset, end - offset);
                                              return end == offset + length;   // false drops the connection
                                          });
            return;
        }
        if (!m_noContentLength) {
            response.set_content(*content, "application/octet-stream");
            return;
        }
        response.set_chunked_content_provider("application/octet-stream",
                                              [content](size_t offset, httplib::DataSink &sink) {
                                                  if (offset < content->size()) {
                                                      // A file of 10000 bytes goes out as 4096, 4096 and
                                                      // 1808; the call after that ends the transfer.
                                                      const size_t n = std::min<size_t>(4096, content->size() - offset);
                                                      sink.write(content->data() + offset, n);
                                                  } else {
                                                      sink.done();
                                                  }
                                                  return true;
                                              });
    });
}

// Destroying a thread object that is still joinable would end the program, so the thread is joined
// first.
FirmwareWebServer::~FirmwareWebServer()
{
    stop();
}

bool FirmwareWebServer::start(const QString &host, int port)
{
    m_host = host;
    const std::string address = host.toStdString();
    // Binding happens in the caller's thread, so a port in use is reported by the return value and
    // port() is already right when start() returns. A failure leaves -1.
    m_port = port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (m_port < 0)
        return false;
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // cpp-httplib's stop() does nothing until the server runs: a stop right
    // after the start would leave the thread listening for ever.
    for (int i = 0; i < 5000 && !m_server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FirmwareWebServer::stop()
{
    // Makes a second call, or one without a successful start, do nothing; the destructor relies on
    // this.
    if (!m_thread.joinable())
        return;
    // Set before the join so that a trickling transfer gives up within a step or so instead of
    // delaying it.
    m_stopping = true;
    m_server->stop();
    m_thread.join();
}

void FirmwareWebServer::setRedirect(const QString &path, const QString &location)
{
    const std::lock_guard lock(m_logMutex);
    // A later call for the same path replaces the target, and an empty location switches the
    // redirect off.
    m_redirects.insert(path, location);
}

QStringList FirmwareWebServer::requestLog() const
{
    const std::lock_guard lock(m_logMutex);
    return m_requestLog;
}

QString FirmwareWebServer::baseUrl() const
{
    // Meaningful only after start() has succeeded, as the port is -1 before that.
    return QStringLiteral("http://%1:%2").arg(m_host).arg(m_port);
}

namespace {

// An image of the given size with its date stamp in bytes 12-15.
QByteArray firmwareImage(const QByteArray &model, QDate date, int size)
{
    QByteArray image("Z7FW" + model.leftJustified(8, ' ', true));
    // The date is packed as in a DOS file stamp, with years counted from 1980: 2024-06-03 gives 3
    // + (6 << 5) + (44 << 9) = 0x58C3.
    const quint16 dateWord = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    // Magic and padded model name fill bytes 0-11. These two zeros take 12 and 13, and the date
    // follows low byte first, C3 58 in the example.
    image.append('\0').append('\0');
    image.append(static_cast<char>(dateWord & 0xFF)).append(static_cast<char>(dateWord >> 8));
    quint32 seed = 0x2545F491U ^ static_cast<quint32>(qHash(model));
    while (image.size() < size) {
        seed = seed * 1664525U + 1013904223U;   // the same bytes on every start
        // The top byte is used because the low bits of such a generator repeat after a short
        // period.
        image.append(static_cast<char>(seed >> 24));
    }
    return image;
}

bool writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    // Opening for writing empties an existing file, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool writeZip(const QString &name, const QList<std::pair<QByteArray, QByteArray>> &entries)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(name).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    for (const auto &[entryName, content] : entries) {
        // The source starts empty and is filled by writing, so it keeps its own copy. libzip reads
        // sources only at zip_close, by which time a borrowed buffer would have to be still alive.
        zip_source_t *source = zip_source_buffer_create(nullptr, 0, 0, nullptr);
        zip_source_begin_write(source);
        zip_source_write(source, content.constData(), static_cast<zip_uint64_t>(content.size()));
        zip_source_commit_write(source);
        if (zip_file_add(archive, entryName.constData(), source, ZIP_FL_OVERWRITE) < 0) {
            // The archive takes over a source only when adding succeeds; after a failure it has to
            // be freed here.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The archive file is written at this point, so errors such as a full disk show up only in
    // this result.
    return zip_close(archive) == 0;
}

// The name is the stem of the entry's files. The model must be one that modelOfName knows, because
// its result is used without a check.
struct DemoEntry
{
    const char *name;
    const char *model;
    QDate date;
    int size;
};

} // namespace

bool FirmwareWebServer::buildDemoCatalogue(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const DemoEntry released[] = {
        {"kr330_v216", "KR-330", QDate(2024, 6, 3), 100000},
        {"kr320_v216", "KR-320", QDate(2024, 6, 3), 30000},
        {"kr310_v215", "KR-310", QDate(2024, 2, 20), 30000},
        {"kvtm6_v310", "KVT-M6", QDate(2023, 11, 7), 20000},
    };
    const DemoEntry beta[] = {
        {"kr330_v217beta", "KR-330", QDate(2024, 9, 12), 100000},
    };
    // Builds one catalogue line: model letter, release digit, ISO date and archive name, as in
    // "1:2024-06-03:kr330_v216.zip" after the letter. The digit is 1 for released firmware and 9
    // for beta.
    auto catalogueLine = [](const DemoEntry &entry, char release) {
        return QByteArray(1, modelOfName(entry.model)->letter) + release + ':'
               + entry.date.toString(Qt::ISODate).toLatin1() + ':' + entry.name + ".zip\r\n";
    };
    QByteArray versions;
    for (const DemoEntry &entry : released)
        versions += catalogueLine(entry, '1');
    // Lists the first beta entry only; a second one would need its line added here.
    const QByteArray betaList = catalogueLine(beta[0], '9');
    bool ok = writeFile(folder + QStringLiteral("/versions"), versions)
              && writeFile(folder + QStringLiteral("/beta"), betaList);

    auto add = [&](const DemoEntry &entry) {
        const QString base = folder + u'/' + QLatin1String(entry.name);
        const QByteArray image = firmwareImage(entry.model, entry.date, entry.size);
        // ok is tested first, so nothing more is written after the first failure, and files made
        // before it stay in the folder.
        ok = ok && writeZip(base + QStringLiteral(".zip"), {{QByteArray(entry.name) + modelOfName(entry.model)->firmwareExtension, image}})
             && writeFile(base + QStringLiteral(".txt"), QByteArray("Release notes ") + entry.name
                                                            + "\nModel: " + entry.model
                                                            + "\nFixes and improvements.\n")
             && writeFile(base + QStringLiteral(".pdf"), "%PDF-1.4\n% manual of " + QByteArray(entry.model) + "\n%%EOF\n");
    };
    for (const DemoEntry &entry : released)
        add(entry);
    for (const DemoEntry &entry : beta)
        add(entry);
    return ok;
}

} // namespace z7::sim
