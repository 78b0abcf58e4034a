// The listener and the request against the simulated modem's responder, on
// 127.0.0.1 only.
#include "modemsim/modemsimulator.h"
#include "netdetect/netdetector.h"
#include "senders.h"
#include "support/testutil.h"

#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace z7 {
namespace {

using sim::DiscoveryResponder;

const QString loopback = QStringLiteral("127.0.0.1");

// A clock the test sets; time stands still unless the test moves it.
struct FakeClock
{
    // Held by shared_ptr so that copies of the clock share one time and the function from source()
    // keeps it alive by itself: loopbackOptions() may get a temporary clock that is gone before
    // the detector first reads it.
    std::shared_ptr<qint64> now = std::make_shared<qint64>(1000000);
    std::function<qint64()> source() const { return [now = now] { return *now; }; }
    void advance(qint64 ms) const { *now += ms; }
};

// Listens on loopback with a port the system chooses unless one is given; a test that passes no
// clock gets one that stands still, so its answers do not come too late.
NetDetectOptions loopbackOptions(quint16 listenPort = 0, const FakeClock &clock = {})
{
    NetDetectOptions options;
    options.clock = clock.source();
    options.listenPort = listenPort;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    options.destinations = QString();   // set by each test before it sends
    options.localAddresses = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.7"))}; };
    return options;
}

// A detector with three senders that can be told apart by their ports: the simulated modem's
// responder, the peer that plays any other sender, and the marker, whose datagram shows how far
// the detector has read. The tests read the result from the detector's lines and its datagram
// count.
class NetDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        ASSERT_TRUE(simulator.startDiscovery(0));
        ASSERT_TRUE(marker.bind(QHostAddress::LocalHost, 0));
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
        detector = std::make_unique<NetDetector>(loopbackOptions(0, clock));
        ASSERT_TRUE(detector->isListening());
        sendTo({responderPort()});
    }

    quint16 responderPort() { return simulator.discovery().port(); }
    QString fromLine(quint16 port) const { return QStringLiteral("From: %1 (%2) on lo").arg(loopback).arg(port); }

    void sendTo(const QList<quint16> &ports)
    {
        QStringList destinations;
        for (quint16 port : ports)
            destinations.append(QStringLiteral("%1:%2").arg(loopback).arg(port));
        detector->setDestinations(destinations.join(u','));
    }

    // Waits for the responder's answer to end (its lines end with an empty
    // one), then sends a datagram from a socket of its own and waits until the
    // detector listed it: whatever came before has been handled. Returns the
    // lines before the marker's.
    QStringList linesUpToMarker(bool answerExpected = true)
    {
        // Pass false when no request went out, or this wait would run to its time limit and fail.
        if (answerExpected) {
            const QString responderLine = fromLine(responderPort());
            EXPECT_TRUE(test::waitFor([&] {
                const QStringList lines = detector->lineTexts();
                return lines.contains(responderLine) && lines.constLast().isEmpty();
            }));
        }
        marker.writeDatagram(QByteArray("mark"), QHostAddress::LocalHost, detector->listenPort());
        const QString markerLine = fromLine(marker.localPort());
        const auto markerAt = [&](const QStringList &lines) {
            return std::find_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(markerLine); });
        };
        EXPECT_TRUE(test::waitFor([&] {
            const QStringList lines = detector->lineTexts();
            return markerAt(lines) != lines.end();
        }));
        const QStringList lines = detector->lineTexts();
        return QStringList(lines.begin(), markerAt(lines));
    }

    // Sends from the peer and waits until the detector has taken it.
    void sendFromPeer(const QByteArray &datagram)
    {
        // The count is read before the send, and the wait wants exactly one more, so no other
        // datagram may still be on its way when this is called.
        const quint64 before = detector->datagramCount();
        peer.writeDatagram(datagram, QHostAddress::LocalHost, detector->listenPort());
        EXPECT_TRUE(test::waitFor([&] { return detector->datagramCount() == before + 1; }));
    }

    // The lines of one sender's block.
    QStringList blockOf(const QString &fromLinePrefix) const
    {
        const QList<NetDetectLine> lines = detector->lines();
        QStringList block;
        // 0 stands for not found yet; it cannot be a sender's block, since lines with block 0 are
        // passed over. The first match sets the id, and the same turn of the loop then adds that
        // From line. With no match the result is empty, which AFullListKeepsTheAnswers uses to ask
        // whether a sender is listed.
        quint64 id = 0;
        for (const NetDetectLine &line : lines) {
            if (id == 0 && line.block != 0 && line.text.startsWith(fromLinePrefix))
                id = line.block;
            if (id != 0 && line.block == id)
                block.append(line.text);
        }
        return block;
    }

    QStringList answerLines(const QStringList &fields)
    {
        return QStringList{fromLine(responderPort())} + fields + QStringList{QString()};
    }

    FakeClock clock;
    sim::ModemSimulator simulator;
    QUdpSocket marker;
    QUdpSocket peer;
    // Declared last and so destroyed first, before the simulator and the sockets that send to it.
    std::unique_ptr<NetDetector> detector;
};

QByteArray answerOf(const char *callSign, quint16 tcpPort = 4000)
{
    sim::SimIdentity identity;
    identity.callSign = callSign;
    return DiscoveryResponder::answer(identity, tcpPort, 2);
}

TEST_F(NetDetectorTest, ListsTheLocalAddressAtStart)
{
    EXPECT_EQ(detector->lineTexts(), QStringList{QStringLiteral("INFO: 192.0.2.7")});
}

TEST_F(NetDetectorTest, FindsTheSimulatedModemAndClearsOnTheNextSearch)
{
    const quint16 telnet = simulator.telnetPort();
    detector->detect();
    const QStringList expected = answerLines({QStringLiteral(" TYP: Z7korvel KR-330"), QStringLiteral(" MAC: 00:1A:7D:DA:71:13"),
                                              QStringLiteral("SERN: 0000004B52330123"), QStringLiteral("PORT: %1").arg(telnet),
                                              QStringLiteral(" S38: 3C"), QStringLiteral("CALL: N0CALL")});
    EXPECT_EQ(linesUpToMarker(), expected);
    const FoundModem modem{loopback, telnet};
    // All eight lines lead to the modem, the empty last one too, so any of them can be chosen in
    // the window.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(detector->lines().at(i).modem, modem) << i;
    EXPECT_FALSE(detector->lines().constLast().modem);   // the marker

    detector->detect();
    EXPECT_EQ(linesUpToMarker(), expected);
}

TEST_F(NetDetectorTest, FaultyAnswersOfTheResponder)
{
    struct Case
    {
        const char *name;
        DiscoveryResponder::Fault fault;
        QStringList lines;
    };
    const Case cases[] = {
        {"31 bytes", DiscoveryResponder::Fault::ShortAnswer, {QStringLiteral("INFO: NO VALID KM6N PACKET LENGTH")}},
        {"33 bytes", DiscoveryResponder::Fault::LongAnswer, {QStringLiteral("INFO: NO VALID KM6N PACKET LENGTH")}},
        {"wrong magic", DiscoveryResponder::Fault::BadMagic, {QStringLiteral("INFO: NO VALID KM6N PACKET")}},
        {"unknown type", DiscoveryResponder::Fault::UnknownType, {QStringLiteral(" TYP: UNKNOWN MODEM TYPE")}},
    };
    for (const Case &c : cases) {
        simulator.discovery().setFault(c.fault);
        detector->detect();
        EXPECT_EQ(linesUpToMarker(), answerLines(c.lines)) << c.name;
        // None of these may be offered as a modem, not even the answer whose only fault is its
        // type.
        for (const NetDetectLine &line : detector->lines())
            EXPECT_FALSE(line.modem) << c.name;
    }
}

TEST_F(NetDetectorTest, CallSignOfEightAndPortFFFF)
{
    simulator.modem().identity.callSign = "DL0ABCDE";
    // Set on the responder alone: nothing has to listen on 65535, as only the text and the offered
    // port are checked.
    simulator.discovery().setTcpPort(0xFFFF);
    detector->detect();
    const QStringList lines = linesUpToMarker();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(4), QStringLiteral("PORT: 65535"));
    EXPECT_EQ(lines.at(6), QStringLiteral("CALL: DL0ABCDE"));
    EXPECT_EQ(detector->lines().at(1).modem, (FoundModem{loopback, 65535}));
}

TEST_F(NetDetectorTest, OwnRequestEchoedBackAddsOnlyItsFromLine)
{
    // The detector's own port is among the destinations, so its request comes back to it. That
    // adds a From line and nothing else: 1 and the answer's 8 make 9.
    sendTo({detector->listenPort(), responderPort()});
    detector->detect();
    const QStringList lines = linesUpToMarker();
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.at(0), fromLine(detector->listenPort()));
    EXPECT_EQ(lines.at(1), fromLine(responderPort()));
    EXPECT_EQ(lines.at(2), QStringLiteral(" TYP: Z7korvel KR-330"));
}

TEST_F(NetDetectorTest, BrokenDestinationSettingSendsNothing)
{
    // One bad entry spoils the whole setting: the second begins with a usable address and still
    // nothing is sent. A host name is not accepted either.
    for (const char *setting : {"", "127.0.0.1:1101 oops", "z7korvel"}) {
        detector->setDestinations(QLatin1String(setting));
        detector->detect();
        EXPECT_EQ(linesUpToMarker(false),
                  QStringList{QStringLiteral("ERR!: NetDetectTo in settings.ini is not a list of IPv4 addresses: ")
                              + QLatin1String(setting)})
            << setting;
    }
}

TEST_F(NetDetectorTest, RandomDatagramsAreTakenAndTheListenerGoesOn)
{
    QRandomGenerator random(1101);
    detector->detect();
    ASSERT_EQ(linesUpToMarker().size(), 8);
    const quint64 before = detector->datagramCount();
    int sent = 0;
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 50; ++i, ++sent) {
            // Odd turns stay below 40 bytes, near the 32 of an answer; even ones go up to 1499,
            // since bounded() leaves its limit out.
            QByteArray datagram(random.bounded(i % 2 ? 40 : 1500), Qt::Uninitialized);
            for (char &byte : datagram)
                byte = static_cast<char>(random.bounded(256));
            // Gives every third turn the KM6N start, where the datagram has room for it, so that
            // some of the noise begins like the real thing. The size 5 is needed because the text
            // ends in a zero byte, which would otherwise be cut off.
            if (i % 3 == 0 && datagram.size() >= 5)
                datagram.replace(0, 5, QByteArray("KM6N\0", 5));
            peer.writeDatagram(datagram, QHostAddress::LocalHost, detector->listenPort());
        }
        ASSERT_TRUE(test::waitFor([&] { return detector->datagramCount() == before + quint64(sent); })) << batch;
        // One block for the peer, whatever it sent last.
        EXPECT_EQ(detector->lineTexts().count(fromLine(peer.localPort())), 1);
    }
    detector->detect();
    const QStringList lines = linesUpToMarker();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(0), fromLine(responderPort()));
}

// Each sender keeps the lines of its latest datagram; a datagram that is
// not an answer does not replace the sender's answer and is only counted.
TEST_F(NetDetectorTest, EachSenderKeepsItsLatestAnswer)
{
    const QString peerLine = fromLine(peer.localPort());
    detector->detect();
    linesUpToMarker();
    sendFromPeer("not an answer");
    EXPECT_EQ(blockOf(peerLine), (QStringList{peerLine, QStringLiteral("INFO: NO VALID KM6N PACKET LENGTH"), QString()}));
    sendFromPeer(answerOf("FIRST"));
    sendFromPeer(answerOf("SECOND", 4001));
    QStringList block = blockOf(peerLine);
    ASSERT_EQ(block.size(), 8);
    EXPECT_EQ(block.at(4), QStringLiteral("PORT: 4001"));
    EXPECT_EQ(block.at(6), QStringLiteral("CALL: SECOND"));

    // Right length but no valid start, then a request: neither is an answer, so the block stays
    // and the count of unlisted datagrams goes to 2.
    sendFromPeer(QByteArray(32, 'x'));
    sendFromPeer(netDetectRequest());
    EXPECT_EQ(blockOf(peerLine), block);
    EXPECT_EQ(detector->lineTexts().constLast(),
              QStringLiteral("INFO: 2 more datagrams not listed (at most 256 senders are kept, answers first)"));
    EXPECT_EQ(detector->lineTexts().count(peerLine), 1);

    // The responder asked twice answers twice: one block.
    sendTo({responderPort(), responderPort()});
    detector->detect();
    // 2 and no more, because detect() sets the count back to 0.
    ASSERT_TRUE(test::waitFor([&] { return detector->datagramCount() == 2; }));
    EXPECT_EQ(linesUpToMarker().size(), 8);
}

// Answers that come while no request of ours is outstanding (none sent, or
// the last more than the answer window ago) are listed, marked as such.
TEST_F(NetDetectorTest, AnswersNobodyAskedForAreMarked)
{
    const QString peerLine = fromLine(peer.localPort());
    const QString unsolicited = peerLine + QStringLiteral(", unsolicited");
    struct Case
    {
        const char *name;
        qint64 after;   // ms after the request
        // The limit itself still counts as in time; one millisecond later does not.
        bool marked;
    };
    const Case cases[] = {
        {"at once", 0, false},
        {"at the end of the window", NetDetector::answerWindowMs, false},
        {"just after it", NetDetector::answerWindowMs + 1, true},
        {"a minute after", 60000, true},
    };
    sendTo({marker.localPort()});   // a request that nobody answers
    for (const Case &c : cases) {
        // Each turn asks anew, so the time is counted from this request and not from the first;
        // the clock is not set back between cases.
        detector->detect();
        clock.advance(c.after);
        sendFromPeer(answerOf("LATE"));
        const QStringList block = blockOf(peerLine);
        ASSERT_EQ(block.size(), 8) << c.name;
        EXPECT_EQ(block.at(0), c.marked ? unsolicited : peerLine) << c.name;
        EXPECT_EQ(detector->lines().constLast().modem, (FoundModem{loopback, 4000})) << c.name;
    }

    // Before any request, and after a search that could send nothing.
    NetDetector fresh(loopbackOptions(0, clock));
    const quint16 port = fresh.listenPort();
    peer.writeDatagram(answerOf("EARLY"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(test::waitFor([&] { return fresh.datagramCount() == 1; }));
    EXPECT_TRUE(fresh.lineTexts().contains(unsolicited));
    // This setting has no usable address, so detect() sends nothing and opens no time window. It
    // does reset the count, which is why the wait below is for 1 again.
    fresh.setDestinations(QStringLiteral("010.0.0.1"));
    fresh.detect();
    peer.writeDatagram(answerOf("EARLY"), QHostAddress::LocalHost, port);
    ASSERT_TRUE(test::waitFor([&] { return fresh.datagramCount() == 1; }));
    EXPECT_TRUE(fresh.lineTexts().contains(unsolicited));
}

// When the list is full, a new sender only takes the place of one that ranks
// lower: answers to the request first, then answers nobody asked for, then
// anything else, the least recently heard going first.
TEST_F(NetDetectorTest, AFullListKeepsTheAnswers)
{
    // More than fit, so that some junk must be turned away; the three senders added below play the
    // answer, the unasked answer and the last junk.
    const int junkSenders = NetDetector::maxSenders + 20;
    test::LoopbackSenders senders(junkSenders + 3, 1);
    ASSERT_TRUE(senders.ok(junkSenders + 3));
    // Waits after each datagram, so the senders are heard in a known order; which one is pushed
    // out depends on it. An ASSERT in here leaves only the lambda, not the test.
    const auto send = [&](int sender, const QByteArray &datagram) {
        const quint64 before = detector->datagramCount();
        ASSERT_TRUE(senders.send(sender, datagram, detector->listenPort()));
        ASSERT_TRUE(test::waitFor([&] { return detector->datagramCount() == before + 1; }));
    };
    const auto listed = [&](int sender) {
        return !blockOf(QStringLiteral("From: %1 (").arg(senders.address(sender).toString())).isEmpty();
    };

    detector->detect();
    const QStringList answer = linesUpToMarker();
    ASSERT_EQ(answer.size(), 8);
    // The responder and the marker are two senders; junk fills the rest.
    for (int sender = 0; sender < junkSenders; ++sender)
        send(sender, QByteArray("junk from a sender of its own"));
    EXPECT_EQ(detector->lineTexts().mid(0, 8), answer);
    EXPECT_TRUE(listed(0));
    // Responder and marker leave 254 of the 256 places, for senders 0 to 253. Of the 276 junk
    // senders the other 22 are only counted.
    EXPECT_TRUE(listed(NetDetector::maxSenders - 3));
    EXPECT_FALSE(listed(NetDetector::maxSenders - 2));
    EXPECT_EQ(detector->lineTexts().constLast(),
              QStringLiteral("INFO: 22 more datagrams not listed (at most 256 senders are kept, answers first)"));

    // A new answer pushes out the least recently heard junk (the marker),
    // an answer nobody asked for the next; more junk from a new sender is
    // only counted.
    const QString markerLine = fromLine(marker.localPort());
    EXPECT_FALSE(blockOf(markerLine).isEmpty());
    send(junkSenders, answerOf("ANSWER"));
    // The marker was heard before sender 0, so it goes first. The clock has not moved since the
    // request, so the new sender ranks as asked for.
    EXPECT_TRUE(blockOf(markerLine).isEmpty());
    EXPECT_TRUE(listed(0));
    EXPECT_TRUE(listed(junkSenders));
    clock.advance(NetDetector::answerWindowMs + 1);
    send(junkSenders + 1, answerOf("UNASKED"));
    // Sender 0 is now the junk heard longest ago. An answer nobody asked for still ranks above
    // junk.
    EXPECT_FALSE(listed(0));
    EXPECT_TRUE(listed(1));
    EXPECT_TRUE(listed(junkSenders + 1));
    send(junkSenders + 2, QByteArray("more junk"));
    EXPECT_FALSE(listed(junkSenders + 2));
    EXPECT_EQ(detector->lineTexts().mid(0, 8), answer);
    // 22 and the last junk make 23: the two senders pushed out were listed once and are not added.
    EXPECT_EQ(detector->lineTexts().constLast(),
              QStringLiteral("INFO: 23 more datagrams not listed (at most 256 senders are kept, answers first)"));
    EXPECT_EQ(detector->lineTexts().count(QStringLiteral("CALL: ANSWER")), 1);
    EXPECT_EQ(detector->lineTexts().count(QStringLiteral("CALL: UNASKED")), 1);
}

// Bursts of more datagrams than one turn of the listener takes, one after
// the other: every datagram of every burst is read.
TEST_F(NetDetectorTest, BurstsLargerThanOneTurnAreReadWhole)
{
    test::LoopbackSenders senders(1, 3);
    ASSERT_TRUE(senders.ok(1));
    const quint64 before = detector->datagramCount();
    int sent = 0;
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 100; ++i, ++sent)
            ASSERT_TRUE(senders.send(0, QByteArray("burst"), detector->listenPort()));
        // Nothing more is sent during this wait, so a listener that stopped after one turn would
        // leave the rest of the burst unread.
        ASSERT_TRUE(test::waitFor([&] { return detector->datagramCount() == before + quint64(sent); })) << burst;
    }
}

TEST(NetDetectorPortInUse, SaysSoAndListensOnceThePortIsFree)
{
    sim::ModemSimulator simulator;
    ASSERT_TRUE(simulator.startTelnet());
    ASSERT_TRUE(simulator.startDiscovery(0));
    // On the heap, so that the test can free the port in the middle.
    auto blocker = std::make_unique<QUdpSocket>();
    ASSERT_TRUE(blocker->bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    const quint16 port = blocker->localPort();

    NetDetectOptions options = loopbackOptions(port);
    options.destinations = QStringLiteral("127.0.0.1:%1").arg(simulator.discovery().port());
    NetDetector detector(options);
    EXPECT_FALSE(detector.isListening());
    const QString error = QStringLiteral("ERR!: UDP port %1 cannot be used: ").arg(port);
    ASSERT_EQ(detector.lines().size(), 2);
    EXPECT_TRUE(detector.lines().at(0).text.startsWith(error)) << qPrintable(detector.lines().at(0).text);
    EXPECT_EQ(detector.lines().at(1).text, QStringLiteral("INFO: 192.0.2.7"));

    detector.detect();
    // The search clears the list, tries the port again and fails again, so the error is back and
    // the INFO line is not.
    ASSERT_EQ(detector.lines().size(), 1);
    EXPECT_TRUE(detector.lines().at(0).text.startsWith(error));

    blocker.reset();
    // With the port free, one call does all: it binds the port asked for at the start and sends
    // the request, whose answer is awaited below.
    detector.detect();
    EXPECT_TRUE(detector.isListening());
    EXPECT_EQ(detector.listenPort(), port);
    ASSERT_TRUE(test::waitFor([&] { return detector.lineTexts().contains(QStringLiteral("CALL: N0CALL")); }));
}

} // namespace
} // namespace z7
