/*
 * Runs HttpDownload against local servers and compares the requests they saw, the signals it
 * emitted and the files it left in a temporary folder. A download starts with a HEAD for the
 * length, then asks for ranges of 40960 bytes one after the other, or sends one plain GET when no
 * length is known. The fixture collects the signals and fetch() turns the event loop until
 * finished() has delivered a result. RogueServer and StatusLineServer give answers the normal
 * server does not. Throughout, the target name may only ever show a complete file.
 */
#include "firmware/httpdownload.h"
#include "webfixture.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

namespace z7 {
namespace {

using Result = HttpDownload::Result;

// One download into a folder of its own, with everything it showed.
class DownloadTest : public ::testing::Test
{
protected:
    // The connections come before any start(), so that no signal of a download is missed. Statuses
    // and positions add up over several downloads in one test; only the result is reset between
    // them.
    void SetUp() override
    {
        ASSERT_TRUE(web.started);
        // The sizes in the status texts are compared literally, as in "97.66 KiB", so the decimal
        // point must not depend on the locale of the machine.
        QLocale::setDefault(QLocale::c());
        manager.setProxy(QNetworkProxy::NoProxy);
        QObject::connect(&download, &HttpDownload::statusChanged, [this](const QString &s) { statuses.append(s); });
        QObject::connect(&download, &HttpDownload::progressRangeChanged, [this](int m) { maximum = m; });
        QObject::connect(&download, &HttpDownload::progressChanged, [this](int p) { positions.append(p); });
        QObject::connect(&download, &HttpDownload::finished, [this](Result r) { result = r; });
    }

    QUrl url(const QString &name) const { return QUrl(web.server.baseUrl() + QStringLiteral("/download/firmware/") + name); }
    QString target(const QString &name) const { return out.filePath(name); }

    // Runs the download of `name` to the end.
    std::optional<Result> fetch(const QString &name)
    {
        // Without the reset, the result of an earlier download would end the wait below at once.
        result.reset();
        // A refused start() emits no finished(), so waiting for it would only run into the time
        // limit. The empty optional differs from every Result.
        if (!download.start(url(name), target(name)))
            return std::nullopt;
        EXPECT_TRUE(test::waitFor([this] { return result.has_value(); }));
        return result;
    }

    // Lists the whole folder and not just the target, so that a leftover partial file under
    // another name shows up as well.
    QStringList filesLeft() const { return QDir(out.path()).entryList(QDir::Files); }

    test::WebServerFixture web;
    QTemporaryDir out;
    QNetworkAccessManager manager;
    // Declared after the manager it works with: built later and destroyed earlier, it never
    // outlives it.
    HttpDownload download{manager};
    QStringList statuses;
    QList<int> positions;
    int maximum = -1;
    std::optional<Result> result;
};

// 100000 bytes make two full ranges and a rest: 0-40959, 40960-81919, and from 81920 the last
// 18080 bytes. The last range is left open at its end. The status texts show the offset at which
// each range starts, so 40960 appears as 40.00 KiB, and "Done" replaces a text for the full
// length.
TEST_F(DownloadTest, FetchesAFileIn40960ByteRanges)
{
    const QByteArray bytes = test::patternBytes(100000);
    web.put(QStringLiteral("a.zip"), bytes);
    ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::Done);
    EXPECT_EQ(test::readFile(target(QStringLiteral("a.zip"))), bytes);
    EXPECT_EQ(web.server.requestLog(),
              (QStringList{"HEAD /download/firmware/a.zip", "GET /download/firmware/a.zip bytes=0-40959",
                           "GET /download/firmware/a.zip bytes=40960-81919", "GET /download/firmware/a.zip bytes=81920-"}));
    EXPECT_EQ(statuses, (QStringList{"", "Prüfe Header", "Erstelle Datei", "0 Byte/97.66 KiB", "40.00 KiB/97.66 KiB",
                                     "80.00 KiB/97.66 KiB", "Done"}));
    EXPECT_EQ(maximum, 100000);
    EXPECT_EQ(positions, (QList<int>{0, 0, 40960, 81920, 100000}));
    EXPECT_EQ(filesLeft(), QStringList{"a.zip"});
}

// A file size with the ranges that must be asked for, in order and written as in the Range header.
struct RangeCase
{
    qint64 size;
    QStringList ranges;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RangeCase. Failure messages then name the size.
void PrintTo(const RangeCase &c, std::ostream *out)
{
    *out << c.size << " bytes";
}

class RangeTest : public DownloadTest, public ::testing::WithParamInterface<RangeCase>
{
};

TEST_P(RangeTest, AsksForEachRangeOnce)
{
    const QByteArray bytes = test::patternBytes(GetParam().size, 7);
    web.put(QStringLiteral("f.pdf"), bytes);
    ASSERT_EQ(fetch(QStringLiteral("f.pdf")), Result::Done);
    QStringList expected{QStringLiteral("HEAD /download/firmware/f.pdf")};
    for (const QString &range : GetParam().ranges)
        expected.append(QStringLiteral("GET /download/firmware/f.pdf bytes=") + range);
    EXPECT_EQ(web.server.requestLog(), expected);
    EXPECT_EQ(test::readFile(target(QStringLiteral("f.pdf"))), bytes);
    // For the empty file the comparison of contents says little, so the existence of the file is
    // checked on its own.
    EXPECT_TRUE(QFile::exists(target(QStringLiteral("f.pdf"))));
    EXPECT_EQ(statuses.constLast(), QStringLiteral("Done"));
}

// The sizes lie on and beside the multiples of 40960. Exactly 40960 bytes fit one open range, and
// one byte more needs a second range for that single byte. 81920 bytes must not lead to a third
// range, which would start behind the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Sizes, RangeTest,
    ::testing::Values(RangeCase{40960, {"0-"}}, RangeCase{1, {"0-"}}, RangeCase{40961, {"0-40959", "40960-"}},
                      RangeCase{81920, {"0-40959", "40960-"}}, RangeCase{81921, {"0-40959", "40960-81919", "81920-"}},
                      // An empty file: nothing to ask for, and "bytes=0-" could not be satisfied.
                      RangeCase{0, {}}));

// Without a length there is nothing to divide, so the GET carries no Range header and the byte
// counts are missing from the status texts.
TEST_F(DownloadTest, WithoutALengthOnePlainGet)
{
    const QByteArray bytes = test::patternBytes(100000, 3);
    web.put(QStringLiteral("n.txt"), bytes);
    web.server.setNoContentLength(true);
    ASSERT_EQ(fetch(QStringLiteral("n.txt")), Result::Done);
    EXPECT_EQ(web.server.requestLog(), (QStringList{"HEAD /download/firmware/n.txt", "GET /download/firmware/n.txt"}));
    EXPECT_EQ(statuses, (QStringList{"", "Prüfe Header", "Normalles herunterladen", "Erstelle Datei", "Done"}));
    EXPECT_EQ(test::readFile(target(QStringLiteral("n.txt"))), bytes);
}

// The first range request brings the whole file. The download has to recognise this, write it once
// and ask for no further range; the progress then goes straight to the full length.
TEST_F(DownloadTest, AServerThatIgnoresRangesGivesTheFileOnce)
{
    const QByteArray bytes = test::patternBytes(100000, 5);
    web.put(QStringLiteral("a.zip"), bytes);
    web.server.setIgnoreRanges(true);
    ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::Done);
    EXPECT_EQ(test::readFile(target(QStringLiteral("a.zip"))), bytes);   // not 100000 bytes three times
    EXPECT_EQ(web.server.requestLog(),
              (QStringList{"HEAD /download/firmware/a.zip", "GET /download/firmware/a.zip bytes=0-40959"}));
    EXPECT_EQ(statuses.constLast(), QStringLiteral("Done"));
    EXPECT_EQ(positions.constLast(), 100000);
}

TEST_F(DownloadTest, AFailedHeadCreatesNothing)
{
    web.put(QStringLiteral("a.zip"), test::patternBytes(1000));
    // Requests are counted from 1, so this one is the HEAD.
    web.server.setFailRequest(1);
    ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::HeadFailed);
    EXPECT_EQ(statuses.constLast(), QStringLiteral("Prüfe Header"));
    EXPECT_TRUE(filesLeft().isEmpty());
    // A missing file is a failed HEAD too.
    ASSERT_EQ(fetch(QStringLiteral("missing.zip")), Result::HeadFailed);
    EXPECT_TRUE(filesLeft().isEmpty());
}

// The HEAD and the first range succeed, so 40960 bytes have already arrived when the third request
// fails. That the earlier file survives unchanged shows that new bytes do not go into the target
// before the download is complete. The folder check shows that the partial data is gone too.
TEST_F(DownloadTest, AFailureMidwayLeavesNoFileAndKeepsTheOldOne)
{
    web.put(QStringLiteral("a.zip"), test::patternBytes(100000));
    test::writeFile(target(QStringLiteral("a.zip")), "the file of an earlier download");
    web.server.setFailRequest(3);   // the second range
    ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::Failed);
    EXPECT_TRUE(download.errorText().contains(QStringLiteral("a.zip"))) << download.errorText().toStdString();
    EXPECT_EQ(filesLeft(), QStringList{"a.zip"});
    EXPECT_EQ(test::readFile(target(QStringLiteral("a.zip"))), QByteArray("the file of an earlier download"));
    EXPECT_EQ(web.server.requestLog().size(), 3);   // nothing asked after the failure
}

// A transfer that ends before the length the server named is no file:
// whether it came in ranges or whole.
TEST_F(DownloadTest, AFileCutShortFailsAndKeepsTheOldOne)
{
    web.put(QStringLiteral("a.zip"), test::patternBytes(100000));
    test::writeFile(target(QStringLiteral("a.zip")), "the file of an earlier download");
    web.server.setCutShort(50000);
    // Both ways of receiving need their own length check: a range is measured against what was
    // asked for, a whole file against the length from the HEAD.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole" : "ranges");
        web.server.setIgnoreRanges(whole);
        ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::Failed);
        EXPECT_TRUE(download.errorText().contains(QStringLiteral("a.zip"))) << download.errorText().toStdString();
        EXPECT_EQ(filesLeft(), QStringList{"a.zip"});
        EXPECT_EQ(test::readFile(target(QStringLiteral("a.zip"))), QByteArray("the file of an earlier download"));
        // Drops the kept-alive connections, so that the next round does not reuse one on which an
        // answer broke off.
        manager.clearConnectionCache();
    }
}

// stop() is called from inside a slot of progressChanged, so the download must bear being ended in
// the middle of its own signal. The log then holds the HEAD and two ranges, while the third, from
// 81920, was never asked for.
TEST_F(DownloadTest, StopEndsAtOnceAndLeavesNoFile)
{
    web.put(QStringLiteral("a.zip"), test::patternBytes(100000));
    QObject::connect(&download, &HttpDownload::progressChanged, [this](int position) {
        if (position == 40960)
            download.stop();
    });
    ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::Stopped);
    EXPECT_FALSE(download.isRunning());
    EXPECT_TRUE(filesLeft().isEmpty());
    // The window was never blocked: the download ran on the event loop and
    // asked for nothing after the stop.
    EXPECT_EQ(web.server.requestLog().size(), 3);

    // It starts again from the beginning.
    ASSERT_TRUE(download.start(url(QStringLiteral("a.zip")), target(QStringLiteral("a.zip"))));
    EXPECT_TRUE(download.isRunning());
    EXPECT_FALSE(QFile::exists(target(QStringLiteral("a.zip"))));   // start() returns before any byte came
    download.stop();
    EXPECT_EQ(result, Result::Stopped);
    EXPECT_TRUE(filesLeft().isEmpty());
}

// start() refuses by its return value alone: no status text appears and no request goes out, not
// even the HEAD.
TEST_F(DownloadTest, NothingStartsWithoutAddressOrFileName)
{
    EXPECT_FALSE(download.start(QUrl(), target(QStringLiteral("a.zip"))));
    EXPECT_FALSE(download.start(url(QStringLiteral("a.zip")), QString()));
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_TRUE(web.server.requestLog().isEmpty());
}

// A server that answers ranges wrongly, on 127.0.0.1.
class RogueServer
{
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    // The port is bound before the thread starts, so url() is valid as soon as the constructor
    // returns. httplib also sends HEAD requests to a Get handler, which is why the handlers below
    // look at the method. They run on threads of the server, not on that of the test.
    explicit RogueServer(Handler handler)
    {
        // Limits to one second how long an idle kept-alive connection can hold up the shutdown.
        m_server.set_keep_alive_timeout(1);
        m_server.Get("/download/firmware/a.zip", std::move(handler));
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    // stop() makes listen_after_bind() return, and only then can join() finish. Destroying a
    // thread that is still joinable would end the whole program.
    ~RogueServer()
    {
        m_server.stop();
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/download/firmware/a.zip").arg(m_port)); }

private:
    httplib::Server m_server;
    int m_port = -1;
    std::thread m_thread;
};

// One answer to a range request: status, Content-Range header and the number of body bytes, which
// need not agree with each other.
struct RogueCase
{
    const char *name;
    int status;
    const char *contentRange;   // nullptr: none
    int bodySize;
};

void PrintTo(const RogueCase &c, std::ostream *out)
{
    *out << c.name;
}

class RogueRangeTest : public DownloadTest, public ::testing::WithParamInterface<RogueCase>
{
};

// The HEAD is answered properly with a length of 100000, so the download gets as far as its first
// range, 0-39 KiB short of nothing special: it fails there with Failed, not with HeadFailed.
TEST_P(RogueRangeTest, AWrongAnswerFailsTheDownload)
{
    const RogueCase c = GetParam();
    RogueServer rogue([c](const httplib::Request &request, httplib::Response &response) {
        const std::string body(static_cast<size_t>(c.bodySize), 'x');
        if (request.method == "HEAD") {
            response.set_content(std::string(100000, 'x'), "application/octet-stream");
            return;
        }
        // httplib cuts the body to the parsed ranges after the handler returns. With an empty list
        // it sends the body at its full length.
        const_cast<httplib::Request &>(request).ranges.clear();   // the answer below stands as it is
        response.status = c.status;
        if (c.contentRange != nullptr)
            response.set_header("Content-Range", c.contentRange);
        response.set_content(body, "application/octet-stream");
    });
    result.reset();
    ASSERT_TRUE(download.start(rogue.url(), target(QStringLiteral("a.zip"))));
    ASSERT_TRUE(test::waitFor([this] { return result.has_value(); }));
    EXPECT_EQ(result, Result::Failed);
    EXPECT_FALSE(download.errorText().isEmpty());
    EXPECT_TRUE(filesLeft().isEmpty());
    manager.clearConnectionCache();   // the server stops at once
}

// The range asked for is 0-40959 of 100000. OtherStart has the right number of bytes but is
// shifted by one, and OtherEnd agrees with itself but brings only 40001 bytes. ShortBody and
// LongBody have the right header with a wrong body, so header and byte count must both be checked.
// A 200 counts as the whole file and must then have all 100000 bytes.
INSTANTIATE_TEST_SUITE_P(
    Answers, RogueRangeTest,
    ::testing::Values(RogueCase{"NoContentRange", 206, nullptr, 40960},
                      RogueCase{"OtherStart", 206, "bytes 1-40960/100000", 40960},
                      RogueCase{"OtherEnd", 206, "bytes 0-40000/100000", 40001},
                      RogueCase{"OtherTotal", 206, "bytes 0-40959/200000", 40960},
                      RogueCase{"ShortBody", 206, "bytes 0-40959/100000", 1000},
                      RogueCase{"LongBody", 206, "bytes 0-40959/100000", 50000},
                      RogueCase{"NoContent", 204, nullptr, 0},
                      RogueCase{"WholeFileShorterThanItsHead", 200, nullptr, 1000},
                      RogueCase{"ServerError", 500, nullptr, 10}),
    [](const ::testing::TestParamInfo<RogueCase> &param) { return std::string(param.param.name); });

// Scheme, host and port together make up the server. The first redirect changes only the path and
// is followed for the HEAD and the ranges.
TEST_F(DownloadTest, ARedirectIsFollowedOnlyOnTheSameServer)
{
    test::WebServerFixture other;   // another port on 127.0.0.1 is another server
    ASSERT_TRUE(other.started);
    const QByteArray bytes = test::patternBytes(50000, 11);
    web.put(QStringLiteral("moved.zip"), bytes);
    other.put(QStringLiteral("a.zip"), bytes);
    web.server.setRedirect(QStringLiteral("/download/firmware/a.zip"), QStringLiteral("/download/firmware/moved.zip"));
    ASSERT_EQ(fetch(QStringLiteral("a.zip")), Result::Done);
    EXPECT_EQ(test::readFile(target(QStringLiteral("a.zip"))), bytes);

    const QString port = QString::number(web.server.port());
    // Each address differs in one respect: the port, the scheme, or the host name. localhost
    // counts as another server although it leads to the same machine, because names are compared
    // and not resolved.
    const QString elsewhere[] = {
        other.server.baseUrl() + QStringLiteral("/download/firmware/a.zip"),
        QStringLiteral("https://127.0.0.1:%1/download/firmware/moved.zip").arg(port),
        QStringLiteral("http://localhost:%1/download/firmware/moved.zip").arg(port),
    };
    for (const QString &location : elsewhere) {
        SCOPED_TRACE(location.toStdString());
        web.server.setRedirect(QStringLiteral("/download/firmware/b.zip"), location);
        ASSERT_EQ(fetch(QStringLiteral("b.zip")), Result::HeadFailed);
        EXPECT_TRUE(download.errorText().contains(QStringLiteral("to another server (%1)").arg(location)))
            << download.errorText().toStdString();
    }
    // The refusal has to come before any contact: the other server must not see even a HEAD.
    EXPECT_TRUE(other.server.requestLog().isEmpty());
    EXPECT_EQ(filesLeft(), QStringList{"a.zip"});
}

// Here the HEAD passes and only the GET is redirected, so the check has to apply to each request.
// The result is Failed, since the HEAD itself was fine.
TEST_F(DownloadTest, ARangeSentToAnotherServerFailsTheDownload)
{
    test::WebServerFixture other;
    ASSERT_TRUE(other.started);
    other.put(QStringLiteral("a.zip"), test::patternBytes(100000));
    const std::string location = (other.server.baseUrl() + QStringLiteral("/download/firmware/a.zip")).toStdString();
    RogueServer rogue([location](const httplib::Request &request, httplib::Response &response) {
        if (request.method == "HEAD")
            response.set_content(std::string(100000, 'x'), "application/octet-stream");
        else
            response.set_redirect(location);
    });
    result.reset();
    ASSERT_TRUE(download.start(rogue.url(), target(QStringLiteral("a.zip"))));
    ASSERT_TRUE(test::waitFor([this] { return result.has_value(); }));
    EXPECT_EQ(result, Result::Failed);
    EXPECT_TRUE(download.errorText().contains(QStringLiteral("another server"))) << download.errorText().toStdString();
    EXPECT_TRUE(other.server.requestLog().isEmpty());
    EXPECT_TRUE(filesLeft().isEmpty());
    manager.clearConnectionCache();
}

TEST_F(DownloadTest, AFileLongerThanTheLimitIsNotFetched)
{
    // A length beyond the limit: nothing is asked for after the HEAD.
    int gets = 0;
    // The provider names a length of 100 GiB without holding that much memory. The shift starts
    // from a size_t because 100 << 30 does not fit a 32-bit int.
    RogueServer rogue([&gets](const httplib::Request &request, httplib::Response &response) {
        gets += request.method == "GET";
        response.set_content_provider(size_t{100} << 30, "application/octet-stream",
                                      [](size_t, size_t, httplib::DataSink &) { return false; });
    });
    result.reset();
    ASSERT_TRUE(download.start(rogue.url(), target(QStringLiteral("a.zip"))));
    ASSERT_TRUE(test::waitFor([this] { return result.has_value(); }));
    EXPECT_EQ(result, Result::Failed);
    EXPECT_EQ(download.errorText(), rogue.url().toString() + QStringLiteral(" is 100.00 GiB long, longer than the 64.00 MiB "
                                                                            "a firmware file may be"));
    EXPECT_EQ(gets, 0);
    EXPECT_TRUE(filesLeft().isEmpty());
    manager.clearConnectionCache();

    // Without a length the bytes are counted as they come.
    web.put(QStringLiteral("n.txt"), test::patternBytes(200000));
    web.server.setNoContentLength(true);
    // 100000 bytes are the 97.66 KiB of the message. The file has twice as many, and with no
    // length announced the limit can only take effect during the transfer.
    download.setMaxFileBytes(100000);
    ASSERT_EQ(fetch(QStringLiteral("n.txt")), Result::Failed);
    EXPECT_TRUE(download.errorText().endsWith(QStringLiteral("n.txt is longer than the 97.66 KiB a firmware file may be")))
        << download.errorText().toStdString();
    EXPECT_TRUE(filesLeft().isEmpty());
}

// Answers every request with a status line of its own making.
class StatusLineServer
{
public:
    // This server has no thread of its own: it answers on the event loop of the test, so only
    // while waitFor() turns it. The lambdas copy the status line because they run after the
    // constructor has returned.
    explicit StatusLineServer(QByteArray statusLine)
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, statusLine] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, statusLine] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // A length of 0 and the announced close let the client take the answer as complete
                // without waiting for a body.
                socket->write(statusLine + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                // Closes only after the bytes just written have been sent.
                socket->disconnectFromHost();
            });
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/download/firmware/a.zip").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
};

// The phrase reaches errorText() with its angle brackets unescaped, so whoever displays the text
// must treat it as plain text. The single byte 0x7F becomes the four visible characters \x7f.
TEST_F(DownloadTest, TheServersReasonPhraseIsTextNotMarkup)
{
    StatusLineServer server("HTTP/1.1 500 <a href=\"http://example.invalid/\">click here</a>\x7F");
    result.reset();
    ASSERT_TRUE(download.start(server.url(), target(QStringLiteral("a.zip"))));
    ASSERT_TRUE(test::waitFor([this] { return result.has_value(); }));
    EXPECT_EQ(result, Result::HeadFailed);
    // As the server sent it, with the control character shown as one.
    EXPECT_TRUE(download.errorText().endsWith(QStringLiteral("<a href=\"http://example.invalid/\">click here</a>\\x7f")))
        << download.errorText().toStdString();
}

} // namespace
} // namespace z7
