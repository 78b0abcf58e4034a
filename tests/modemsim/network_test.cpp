/*
 * Checks the simulator's UDP discovery and its web server over loopback, against expected bytes
 * and status codes. Each of the two fixtures holds its own simulator, starts the services its
 * tests need and learns the ports from it afterwards. A discovery test sends one datagram and
 * waits for the answer while events are served. The web tests make blocking httplib calls, so the
 * server has to answer without this thread's event loop. Faults are set on the running service
 * between requests.
 */
#include "modemsim/modemsimulator.h"
#include "support/testutil.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>

#include <httplib.h>

#include <gtest/gtest.h>

namespace z7::sim {
namespace {

class DiscoveryTest : public ::testing::Test
{
protected:
    // Telnet runs too because the description carries its port, which one test compares. Port 0
    // lets the system pick a free one, so `ask` has to read the real port from the responder.
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        ASSERT_TRUE(simulator.startDiscovery(0));
        ASSERT_TRUE(client.bind(QHostAddress::LocalHost, 0));
    }
    // Returns one datagram's payload, or an empty array if none came within a second. A second
    // answer to the same request would stay queued and be taken by the next call.
    QByteArray ask(const QByteArray &request)
    {
        client.writeDatagram(request, QHostAddress::LocalHost, simulator.discovery().port());
        test::waitFor([&] { return client.hasPendingDatagrams(); }, 1000);
        return client.hasPendingDatagrams() ? client.receiveDatagram().data() : QByteArray();
    }
    ModemSimulator simulator;
    QUdpSocket client;
};

TEST_F(DiscoveryTest, AnswersTheRequestWithThe32ByteDescription)
{
    // The length is given because the literal holds a NUL: without it the array would end after
    // "KM6N".
    const QByteArray answer = ask(QByteArray("KM6N\x00\x01", 6));
    ASSERT_EQ(answer.size(), 32);
    EXPECT_EQ(answer.left(6), QByteArray("KM6N\x00\x02", 6));
    EXPECT_EQ(answer.mid(6, 6), QByteArray::fromHex("001A7DDA7113"));
    EXPECT_EQ(answer.mid(12, 8), QByteArray::fromHex("0000004B52330123"));
    // The port is sent high byte first. The casts keep a byte of 80 or more from turning negative:
    // C3 50 gives C3 << 8 | 50, which is 50000.
    const quint16 port = static_cast<quint16>(static_cast<unsigned char>(answer[20]) << 8 | static_cast<unsigned char>(answer[21]));
    EXPECT_EQ(port, simulator.telnetPort());
    EXPECT_EQ(answer[22], '\x3c');
    EXPECT_EQ(answer.mid(23, 8), QByteArray("N0CALL\0\0", 8));
}

TEST_F(DiscoveryTest, OtherDatagramsGetNoAnswer)
{
    EXPECT_TRUE(ask("hello").isEmpty());
}

// Tests that need to know which requests reached the modem (and which did
// not) hear it from the responder, once per request, with its destination.
TEST_F(DiscoveryTest, SaysWhereEachRequestItAnswersWasSent)
{
    // The spy is in place before the first request, so a count of 1 also shows that "hello" raised
    // no signal.
    QSignalSpy requests(&simulator.discovery(), &DiscoveryResponder::requestReceived);
    EXPECT_TRUE(ask("hello").isEmpty());
    EXPECT_EQ(ask(QByteArray("KM6N\x00\x01", 6)).size(), 32);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
}

TEST_F(DiscoveryTest, MalformedAnswersOnRequest)
{
    const QByteArray request("KM6N\x00\x01", 6);
    simulator.discovery().setFault(DiscoveryResponder::Fault::ShortAnswer);
    EXPECT_EQ(ask(request).size(), 31);
    simulator.discovery().setFault(DiscoveryResponder::Fault::LongAnswer);
    EXPECT_EQ(ask(request).size(), 33);
    simulator.discovery().setFault(DiscoveryResponder::Fault::BadMagic);
    // A well-formed answer has 00 at byte 4 and 02 at byte 5.
    EXPECT_EQ(ask(request).at(4), '\x01');
    simulator.discovery().setFault(DiscoveryResponder::Fault::UnknownType);
    EXPECT_EQ(ask(request).at(5), '\x03');
}

class WebTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startWeb());
        // The client takes its port when constructed, so it can be made only after the server has
        // started; hence the pointer.
        client = std::make_unique<httplib::Client>("127.0.0.1", simulator.web()->port());
    }
    ModemSimulator simulator;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(WebTest, ServesBothCataloguesWithEntriesForSeveralModels)
{
    const auto versions = client->Get("/download/firmware/versions");
    ASSERT_TRUE(versions);
    EXPECT_EQ(versions->status, 200);
    for (const char *line : {"H1:2024-06-03:kr330_v216.zip\r\n", "I1:", "K1:", "F1:"})
        EXPECT_NE(versions->body.find(line), std::string::npos) << line;
    const auto beta = client->Get("/download/firmware/beta");
    ASSERT_TRUE(beta);
    EXPECT_EQ(beta->body, "H9:2024-09-12:kr330_v217beta.zip\r\n");
    for (const char *file : {"/download/firmware/kr330_v216.txt", "/download/firmware/kr330_v216.pdf"}) {
        const auto response = client->Get(file);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->status, 200) << file;
    }
}

TEST_F(WebTest, HeadGivesTheLengthAndRangesGiveTheirBytes)
{
    const auto head = client->Head("/download/firmware/kr330_v216.zip");
    ASSERT_TRUE(head);
    ASSERT_TRUE(head->has_header("Content-Length"));
    const long length = std::stol(head->get_header_value("Content-Length"));
    EXPECT_GT(length, 81920);   // big enough for three ranged requests
    const auto whole = client->Get("/download/firmware/kr330_v216.zip");
    ASSERT_TRUE(whole);
    ASSERT_EQ(static_cast<long>(whole->body.size()), length);

    // Both ends of an HTTP range are included: 40960 to 81919 is 40960 bytes.
    const auto middle = client->Get("/download/firmware/kr330_v216.zip", {httplib::make_range_header({{40960, 81919}})});
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->status, 206);
    EXPECT_EQ(middle->body, whole->body.substr(40960, 40960));
    // An end of -1 leaves the range open, up to the last byte of the file.
    const auto tail = client->Get("/download/firmware/kr330_v216.zip", {httplib::make_range_header({{81920, -1}})});
    ASSERT_TRUE(tail);
    EXPECT_EQ(tail->body, whole->body.substr(81920));
}

TEST_F(WebTest, MissingFilesAndPathsOutsideTheFolderAreNotFound)
{
    const auto missing = client->Get("/download/firmware/none.zip");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    const auto outside = client->Get("/download/firmware/..%2F..%2Fetc%2Fpasswd");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 404);
}

TEST_F(WebTest, FailsTheChosenRequest)
{
    // The count starts at 1, and the failure does not stick: the third request succeeds again.
    simulator.web()->setFailRequest(2);
    EXPECT_EQ(client->Get("/download/firmware/versions")->status, 200);
    EXPECT_EQ(client->Get("/download/firmware/versions")->status, 500);
    EXPECT_EQ(client->Get("/download/firmware/versions")->status, 200);
}

TEST_F(WebTest, CanLeaveOutTheContentLength)
{
    simulator.web()->setNoContentLength(true);
    const auto head = client->Head("/download/firmware/kr330_v216.txt");
    ASSERT_TRUE(head);
    EXPECT_FALSE(head->has_header("Content-Length"));
    const auto body = client->Get("/download/firmware/kr330_v216.txt");
    ASSERT_TRUE(body);
    // Searching backwards from position 0 can match only there, so this means "starts with".
    EXPECT_EQ(body->body.rfind("Release notes kr330_v216", 0), 0U);
}

} // namespace
} // namespace z7::sim
