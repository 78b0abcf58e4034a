// A modem still on an address outside the PC's network, on the same cable:
// the PC's side and the modem's side are two network namespaces of this
// test, joined by a veth pair; nothing reaches any other machine.
#include "core/textutil.h"
#include "modemsim/discovery.h"
#include "netdetect/netdetector.h"
#include "netns.h"
#include "support/testutil.h"

#include <QSemaphore>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace z7 {
namespace {

// A name is bytes; this one holds the UTF-8 of a direction mark, which
// Qt reads byte by byte, as Latin-1, so that a C1 control is among them.
const QString pcInterface = QStringLiteral("zpc\u202Ex");
const QString pcInterfaceAsRead = QString::fromLatin1(pcInterface.toUtf8());
const QString modemInterface = QStringLiteral("zmodem");
const QString pcAddress = QStringLiteral("10.11.0.1");
const QString pcNetworkBroadcast = QStringLiteral("10.11.0.255");
const QString modemAddress = QStringLiteral("192.168.77.10");   // its factory address, say

// The simulated modem's discovery responder on a thread with a network
// namespace of its own; the other end of the cable is moved into it.
class ModemOnTheCable : public QThread
{
public:
    explicit ModemOnTheCable(QObject *requestsReceiver)
        : m_receiver(requestsReceiver)
    {
    }

    // Waits until the thread has its namespace (or could not make it).
    bool waitForNamespace()
    {
        m_step.acquire();
        return m_network.load() != nullptr;
    }
    QString namespacePath() const { return m_network.load()->path(); }
    QString error() const { return m_error; }

    // The cable is in: address and start the responder.
    bool plugIn()
    {
        m_go.release();
        m_step.acquire();
        return m_error.isEmpty();
    }

    void stop()
    {
        m_go.release();   // in case plugIn() never came
        quit();
        wait();
    }

    QList<QHostAddress> requests;   // the destinations of the requests heard, in order

protected:
    void run() override
    {
        test::OwnNetworkNamespace network;
        if (!network.entered()) {
            m_error = network.error();
            m_step.release();
            return;
        }
        m_network = &network;
        m_step.release();
        m_go.acquire();
        m_error = test::runIp({QStringLiteral("addr"), QStringLiteral("add"), modemAddress + QStringLiteral("/24"),
                               QStringLiteral("dev"), modemInterface});
        if (m_error.isEmpty())
            m_error = test::runIp({QStringLiteral("link"), QStringLiteral("set"), modemInterface, QStringLiteral("up")});
        sim::SimIdentity identity;
        sim::DiscoveryResponder responder(identity);
        responder.setTcpPort(3000);
        if (m_error.isEmpty() && !responder.listen(netDetectPort, QHostAddress(QHostAddress::AnyIPv4)))
            m_error = QStringLiteral("the responder cannot listen on UDP port %1").arg(netDetectPort);
        QObject::connect(&responder, &sim::DiscoveryResponder::requestReceived, m_receiver,
                         [this](const QHostAddress &destination) { requests.append(destination); });
        const bool ok = m_error.isEmpty();
        m_step.release();
        if (ok)
            exec();
        m_network = nullptr;
    }

private:
    QObject *m_receiver;
    QSemaphore m_step;
    QSemaphore m_go;
    std::atomic<test::OwnNetworkNamespace *> m_network = nullptr;
    QString m_error;
};

TEST(NetDetectForeignSubnet, LimitedBroadcastOutOfEachInterfaceFindsAModemOutsideItsNetwork)
{
    test::OwnNetworkNamespace pcSide;
    if (!pcSide.entered())
        GTEST_SKIP() << "no network namespace for this test: " << pcSide.error().toStdString();
    QObject receiver;
    ModemOnTheCable modem(&receiver);
    modem.start();
    struct Stop
    {
        ModemOnTheCable &modem;
        ~Stop() { modem.stop(); }
    } stop{modem};
    ASSERT_TRUE(modem.waitForNamespace()) << modem.error().toStdString();

    for (const QStringList &command : {
             QStringList{QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("name"), pcInterface,
                         QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"),
                         modemInterface, QStringLiteral("netns"), modem.namespacePath()},
             QStringList{QStringLiteral("addr"), QStringLiteral("add"), pcAddress + QStringLiteral("/24"),
                         QStringLiteral("dev"), pcInterface},
             QStringList{QStringLiteral("link"), QStringLiteral("set"), pcInterface, QStringLiteral("up")}})
        ASSERT_EQ(test::runIp(command), QString()) << command.join(u' ').toStdString();
    ASSERT_TRUE(modem.plugIn()) << modem.error().toStdString();

    NetDetectOptions options;
    options.destinations = pcNetworkBroadcast;   // the PC's network only: the modem does not hear it
    options.localAddresses = [] { return QList<QHostAddress>{QHostAddress(pcAddress)}; };
    NetDetector detector(options);
    ASSERT_TRUE(detector.isListening());
    detector.detect();

    detector.setDestinations(std::nullopt);   // every interface
    const std::optional<QList<NetDetectDestination>> destinations = detector.destinations();
    ASSERT_TRUE(destinations);
    ASSERT_EQ(destinations->size(), 2);
    EXPECT_EQ(destinations->at(0).address, QHostAddress(QHostAddress::Broadcast));
    EXPECT_EQ(destinations->at(1).address, QHostAddress(pcNetworkBroadcast));
    for (const NetDetectDestination &destination : *destinations) {
        EXPECT_EQ(destination.interfaceName, pcInterfaceAsRead);
        EXPECT_EQ(destination.port, netDetectPort);
    }
    detector.detect();

    const QString from = QStringLiteral("From: %1 (%2) on ").arg(modemAddress).arg(netDetectPort);
    ASSERT_TRUE(test::waitFor([&] {
        const QStringList lines = detector.lineTexts();
        return lines.contains(QStringLiteral("CALL: N0CALL")) && !modem.requests.isEmpty();
    })) << detector.lineTexts().join(u'\n').toStdString();
    // The first request the modem heard was the limited broadcast: the one
    // to the PC's network before it never arrived.
    EXPECT_EQ(modem.requests.constFirst(), QHostAddress(QHostAddress::Broadcast));
    EXPECT_FALSE(modem.requests.contains(QHostAddress(pcNetworkBroadcast)));

    const QList<NetDetectLine> lines = detector.lines();
    const auto answer = std::find_if(lines.begin(), lines.end(), [&](const NetDetectLine &line) {
        return line.text.startsWith(from);
    });
    ASSERT_NE(answer, lines.end()) << detector.lineTexts().join(u'\n').toStdString();
    EXPECT_EQ(answer->modem, (FoundModem{modemAddress, 3000}));
    // The interface's name is shown, its control character escaped.
    EXPECT_EQ(answer->text, from + escapedForDisplay(pcInterfaceAsRead));
    EXPECT_TRUE(answer->text.contains(QStringLiteral("\\x80")));
    EXPECT_FALSE(answer->text.contains(QChar(0x80)));
    EXPECT_FALSE(answer->text.contains(QStringLiteral("unsolicited")));
}

} // namespace
} // namespace z7
