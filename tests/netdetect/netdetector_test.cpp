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

NetDetectOptions loopbackOptions(quint16 listenPort = 0)
{
    NetDetectOptions options;
    options.listenPort = listenPort;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    options.destinations = QString();   // set by each test before it sends
    options.localAddresses = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.7"))}; };
    return options;
}

class NetDetectorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        ASSERT_TRUE(simulator.startDiscovery(0));
        ASSERT_TRUE(marker.bind(QHostAddress::LocalHost, 0));
        detector = std::make_unique<NetDetector>(loopbackOptions());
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
        if (answerExpected) {
            const QString responderLine = fromLine(responderPort());
            EXPECT_TRUE(test::waitFor([&] {
                const QStringList lines = detector->lineTexts();
                return lines.contains(responderLine) && lines.constLast().isEmpty();
            }));
        }
        marker.writeDatagram(QByteArray("mark"), QHostAddress::LocalHost, detector->listenPort());
        const QString markerLine = fromLine(marker.localPort());
        EXPECT_TRUE(test::waitFor([&] { return detector->lineTexts().contains(markerLine); }));
        QStringList lines = detector->lineTexts();
        return lines.mid(0, lines.indexOf(markerLine));
    }

    QStringList answerLines(const QStringList &fields)
    {
        return QStringList{fromLine(responderPort())} + fields + QStringList{QString()};
    }

    sim::ModemSimulator simulator;
    QUdpSocket marker;
    std::unique_ptr<NetDetector> detector;
};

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
        for (const NetDetectLine &line : detector->lines())
            EXPECT_FALSE(line.modem) << c.name;
    }
}

TEST_F(NetDetectorTest, CallSignOfEightAndPortFFFF)
{
    simulator.modem().identity.callSign = "DL0ABCDE";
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
    for (const char *setting : {"", "127.0.0.1:1101 oops", "z7korvel"}) {
        detector->setDestinations(QLatin1String(setting));
        detector->detect();
        EXPECT_EQ(linesUpToMarker(false),
                  QStringList{QStringLiteral("ERR!: NetDetectTo in settings.ini is not a list of IPv4 addresses: ")
                              + QLatin1String(setting)})
            << setting;
    }
}

TEST_F(NetDetectorTest, RandomDatagramsAreListedAndTheListenerGoesOn)
{
    QRandomGenerator random(1101);
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    const QString peerLine = fromLine(peer.localPort());
    detector->detect();
    ASSERT_EQ(linesUpToMarker().size(), 8);
    int sent = 0;
    for (int batch = 0; batch < 10; ++batch) {
        for (int i = 0; i < 50; ++i, ++sent) {
            QByteArray datagram(random.bounded(i % 2 ? 40 : 1500), Qt::Uninitialized);
            for (char &byte : datagram)
                byte = static_cast<char>(random.bounded(256));
            if (i % 3 == 0 && datagram.size() >= 5)
                datagram.replace(0, 5, QByteArray("KM6N\0", 5));
            peer.writeDatagram(datagram, QHostAddress::LocalHost, detector->listenPort());
        }
        ASSERT_TRUE(test::waitFor([&] { return detector->lineTexts().count(peerLine) == sent; })) << batch;
    }
    detector->detect();
    const QStringList lines = linesUpToMarker();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(0), fromLine(responderPort()));
}

// Bursts of more datagrams than one turn of the listener takes, one after
// the other: every datagram of every burst is read.
TEST_F(NetDetectorTest, BurstsLargerThanOneTurnAreReadWhole)
{
    test::LoopbackSenders senders(1, 3);
    ASSERT_TRUE(senders.ok(1));
    const QString senderLine = QStringLiteral("From: %1 (").arg(senders.address(0).toString());
    const auto listed = [&] {
        const QStringList lines = detector->lineTexts();
        return std::count_if(lines.begin(), lines.end(), [&](const QString &line) { return line.startsWith(senderLine); });
    };
    int sent = 0;
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 100; ++i, ++sent)
            ASSERT_TRUE(senders.send(0, QByteArray("burst"), detector->listenPort()));
        ASSERT_TRUE(test::waitFor([&] { return listed() == sent; })) << burst;
    }
}

TEST(NetDetectorPortInUse, SaysSoAndListensOnceThePortIsFree)
{
    sim::ModemSimulator simulator;
    ASSERT_TRUE(simulator.startTelnet());
    ASSERT_TRUE(simulator.startDiscovery(0));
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
    ASSERT_EQ(detector.lines().size(), 1);
    EXPECT_TRUE(detector.lines().at(0).text.startsWith(error));

    blocker.reset();
    detector.detect();
    EXPECT_TRUE(detector.isListening());
    EXPECT_EQ(detector.listenPort(), port);
    ASSERT_TRUE(test::waitFor([&] { return detector.lineTexts().contains(QStringLiteral("CALL: N0CALL")); }));
}

} // namespace
} // namespace z7
