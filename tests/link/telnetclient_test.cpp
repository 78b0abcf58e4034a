// The Telnet client: what it makes of a peer's stream (option requests,
// subnegotiations of options it refused, a flood of requests from a peer that
// never reads) with and without a socket.
#include "core/eventlog.h"
#include "link/modemlink.h"
#include "link/telnetclient.h"
#include "support/eventlines.h"
#include "support/memorygrowth.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QTcpServer>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::waitFor;

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result += static_cast<char>(value);
    return result;
}

const QByteArray iacSb = bytes({255, 250});
const QByteArray iacSe = bytes({255, 240});

// A server-status list (MSSP) of exactly 512 bytes between IAC SB 70 and
// IAC SE: the Telnet library reads one byte past such a list.
QByteArray longStatusList()
{
    QByteArray list = bytes({1}) + "NAME" + bytes({2});
    list += QByteArray(512 - list.size(), 'x');
    return iacSb + bytes({70}) + list + iacSe;
}

// A protocol whose data and answers the test collects.
struct Protocol
{
    Protocol()
    {
        telnet.onData = [this](QByteArrayView d) { data += d.toByteArray(); };
        telnet.onSend = [this](QByteArrayView b) { sent += b.toByteArray(); };
        telnet.onFatalError = [this] { ++fatalErrors; };
    }
    TelnetProtocol telnet;
    QByteArray data;
    QByteArray sent;
    int fatalErrors = 0;
};

struct StreamCase
{
    const char *name;
    QByteArray stream;
    QByteArray data;   // what the client takes for data
    QByteArray sent;   // what it answers
};

void PrintTo(const StreamCase &c, std::ostream *out)
{
    *out << c.name;
}

class TelnetStreamTest : public ::testing::TestWithParam<StreamCase>
{
};

// Whole, byte by byte and cut in two at every place: the same data, the
// same answers.
TEST_P(TelnetStreamTest, GivesTheDataAndAnswersWhereverTheStreamIsCut)
{
    const StreamCase &c = GetParam();
    std::vector<std::vector<QByteArray>> cuts;
    cuts.push_back({c.stream});
    std::vector<QByteArray> single;
    for (const char byte : c.stream)
        single.emplace_back(1, byte);
    cuts.push_back(single);
    for (qsizetype at = 1; at < c.stream.size(); ++at)
        cuts.push_back({c.stream.left(at), c.stream.mid(at)});
    for (const std::vector<QByteArray> &pieces : cuts) {
        Protocol p;
        for (const QByteArray &piece : pieces)
            p.telnet.receive(piece);
        ASSERT_EQ(p.data, c.data) << pieces.size() << " pieces, the first " << pieces.front().size();
        ASSERT_EQ(p.sent, c.sent) << pieces.size() << " pieces, the first " << pieces.front().size();
        ASSERT_EQ(p.fatalErrors, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TelnetStreamTest,
    ::testing::Values(
        StreamCase{"PlainText", "cmd: \r\nABC", "cmd: \r\nABC", {}},
        StreamCase{"DoubledFf", "a" + bytes({255, 255}) + "b", "a" + bytes({255}) + "b", {}},
        StreamCase{"RefusedRequests", "a" + bytes({255, 253, 1, 255, 251, 1}) + "b", "ab", bytes({255, 252, 1, 255, 254, 1})},
        StreamCase{"TerminalType", bytes({255, 253, 24}) + iacSb + bytes({24, 1}) + iacSe + "x", "x",
                   bytes({255, 251, 24}) + iacSb + bytes({24, 0}) + "dumb" + iacSe},
        // Refused options' subnegotiations are dropped whole, whatever they hold.
        StreamCase{"LongStatusList", "before" + longStatusList() + "after", "beforeafter", {}},
        StreamCase{"Environment", "a" + iacSb + bytes({39, 1, 0}) + "USER" + iacSe + "b", "ab", {}},
        StreamCase{"DoubledFfInsideARefusedOne", "a" + iacSb + bytes({70, 1, 255, 255, 240, 2}) + iacSe + "b", "ab", {}},
        // A compression start would make the library inflate what follows.
        StreamCase{"CompressionStart", "a" + iacSb + bytes({86}) + iacSe + "plain text", "aplain text", {}},
        StreamCase{"OldCompressionStart", "a" + iacSb + bytes({85, 251, 240}) + "plain", "aplain", {}},
        // Another command ends a subnegotiation where the library ends it.
        StreamCase{"RefusedOneEndedByARequest", "a" + iacSb + bytes({70, 1, 65, 255, 253, 1}) + "b", "ab", bytes({255, 252, 1})},
        StreamCase{"AcceptedOneEndedByARequest", iacSb + bytes({24, 1, 255, 253, 1}) + "b", "b",
                   iacSb + bytes({24, 0}) + "dumb" + iacSe + bytes({255, 252, 1})},
        StreamCase{"RefusedOneEndedByASubnegotiation", iacSb + bytes({70, 1, 65}) + iacSb + bytes({24, 1}) + iacSe + "z", "z",
                   iacSb + bytes({24, 0}) + "dumb" + iacSe}),
    [](const ::testing::TestParamInfo<StreamCase> &p) { return std::string(p.param.name); });

TEST(TelnetProtocolTest, SendingDoublesFf)
{
    Protocol p;
    p.telnet.send(QByteArray("a\xff" "b"));
    EXPECT_EQ(p.sent, QByteArray("a\xff\xff" "b"));
}

// A peer on 127.0.0.1 that says what the test tells it; it can stop reading
// and flood the client with requests as fast as the connection takes them.
class RawPeer : public QObject
{
public:
    RawPeer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            socket = m_server.nextPendingConnection();
            if (!greeting.isEmpty())
                socket->write(greeting);
            connect(socket, &QTcpSocket::readyRead, this, [this] {
                if (reading)
                    heard += socket->readAll();
            });
            connect(socket, &QTcpSocket::bytesWritten, this, [this] { flood(); });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void say(const QByteArray &bytes) { socket->write(bytes); }

    // Stops reading and sends `request` until `total` bytes went out.
    void floodWith(const QByteArray &request, qint64 total)
    {
        reading = false;
        socket->setReadBufferSize(1);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
        m_request = request;
        m_left = total;
        flood();
    }
    qint64 left() const { return m_left; }

    QTcpSocket *socket = nullptr;
    QByteArray greeting;
    QByteArray heard;
    bool reading = true;

private:
    void flood()
    {
        constexpr qint64 chunk = 64 * 1024;
        if (m_left <= 0 || socket->bytesToWrite() > chunk)
            return;
        QByteArray piece;
        while (piece.size() < chunk)
            piece += m_request;
        m_left -= piece.size();
        socket->write(piece);
    }

    QTcpServer m_server;
    QByteArray m_request;
    qint64 m_left = 0;
};

class TelnetClientTest : public ::testing::Test
{
protected:
    TelnetClientTest()
    {
        QObject::connect(&client, &TelnetClient::dataAvailable, [this](const QByteArray &d) { data += d; });
        QObject::connect(&client, &TelnetClient::connectionLost, [this](const QString &r) { lost.append(r); });
    }

    bool connectClient()
    {
        client.connectToHost(QStringLiteral("127.0.0.1"), peer.port());
        return waitFor([this] { return client.isConnected() && peer.socket != nullptr; });
    }

    RawPeer peer;
    TelnetClient client;
    QByteArray data;
    QStringList lost;
};

TEST_F(TelnetClientTest, WhatThePeerSaysAtOnceIsNotLost)
{
    peer.greeting = "Welcome\r\ncmd: ";
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(waitFor([this] { return data == "Welcome\r\ncmd: "; })) << data.toStdString();
}

// Run by the sanitizer suite too: the list never reaches the library.
TEST_F(TelnetClientTest, ALongStatusListIsDroppedAndTheTextAroundItArrives)
{
    ASSERT_TRUE(connectClient());
    peer.say("before" + longStatusList() + "after");
    peer.say("marker");
    ASSERT_TRUE(waitFor([this] { return data.endsWith("marker"); })) << data.toStdString();
    EXPECT_EQ(data, "beforeaftermarker");
    EXPECT_TRUE(client.isConnected());
    EXPECT_TRUE(lost.isEmpty());
}

// The client takes one piece per turn of the event loop; what the peer sent
// before it hung up still arrives whole, before the loss is reported.
TEST_F(TelnetClientTest, WhatThePeerSentBeforeHangingUpArrivesWhole)
{
    ASSERT_TRUE(connectClient());
    QByteArray burst;
    for (int i = 0; burst.size() < 200 * 1024; ++i)
        burst += QByteArray::number(i) + "\r\n";
    peer.say(burst);
    peer.socket->flush();
    peer.socket->disconnectFromHost();
    ASSERT_TRUE(waitFor([this] { return !lost.isEmpty(); }));
    EXPECT_EQ(data.size(), burst.size());
    EXPECT_TRUE(data == burst);
    EXPECT_EQ(lost, QStringList{QStringLiteral("The modem closed the connection")});
}

TEST_F(TelnetClientTest, ClosingWhileTheDataIsHeardEndsTheRestOfThePiece)
{
    ASSERT_TRUE(connectClient());
    QObject::connect(&client, &TelnetClient::dataAvailable, &client, [this] { client.disconnectFromHost(); });
    // Data, then requests and more data in the same piece: nothing of it is
    // handled once the connection is closed.
    peer.say("first" + bytes({255, 253, 1}) + "second" + bytes({255, 253, 24}));
    ASSERT_TRUE(waitFor([this] { return !data.isEmpty(); }));
    EXPECT_EQ(data, "first");
    EXPECT_FALSE(client.isConnected());
    EXPECT_TRUE(lost.isEmpty());
}

// The peer asks for an option again and again and never reads the answers:
// the link drops it with an Error line once the answers pile up, and memory
// stays bounded.
TEST(TelnetFloodTest, APeerThatNeverReadsIsDroppedWithAnErrorLine)
{
    RawPeer peer;
    EventLog log;
    test::ScriptedDialogs dialogs;
    ModemLink link{log, dialogs};
    link.setComLan(clLan);
    link.setLanHost(QStringLiteral("127.0.0.1"));
    link.setLanPort(peer.port());
    link.connectModem();
    ASSERT_TRUE(waitFor([&] { return link.isModemOpen() && peer.socket != nullptr; }));
    const test::MemoryGrowth memory;

    peer.floodWith(bytes({255, 253, 1}), 256 * 1024 * 1024);
    ASSERT_TRUE(waitFor([&] { return test::eventMessages(log).last().startsWith(u'1'); }, 60000));
    EXPECT_FALSE(link.isModemOpen());
    const QStringList messages = test::eventMessages(log);
    EXPECT_TRUE(messages.last().startsWith(
        QStringLiteral("1  LAN ERROR: The modem did not read what was sent to it (more than 1024 KiB waiting): ")))
        << messages.join(u'|').toStdString();
    EXPECT_GT(peer.left(), 0);   // dropped long before the flood's end
    EXPECT_LT(memory.peak(), 32 * 1024 * 1024) << memory.peak() << " bytes more " << test::MemoryGrowth::measure();
    RecordProperty("memory_growth_bytes", std::to_string(memory.peak()));
    RecordProperty("flood_bytes_sent", std::to_string(256 * 1024 * 1024 - peer.left()));
}

} // namespace
} // namespace z7
