#include "netdetect/netdetector.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

namespace z7 {

namespace {
// Datagrams handled in one go; the rest wait for the socket's next read
// notice, a turn of the event loop later, so a flood cannot keep the window
// from answering. (Asking again by a queued call instead could leave a read
// notice with nothing to read, after which the socket gives no more.)
constexpr int datagramsPerTurn = 64;
} // namespace

NetDetector::NetDetector(NetDetectOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_socket(new QUdpSocket(this))
    , m_watch(m_options.localAddresses, this)
{
    connect(m_socket, &QUdpSocket::readyRead, this, &NetDetector::readPending);
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this] {
        if (!m_sending && m_socket->state() == QAbstractSocket::BoundState)
            addError(m_socket->errorString());
    });
    connect(&m_watch, &LocalAddressWatch::addressesChanged, this, [this](const QList<QHostAddress> &addresses) {
        for (const QHostAddress &address : addresses)
            addLine(QStringLiteral("INFO: ") + address.toString());
    });
    bindListener();
    m_watch.start();
}

NetDetector::~NetDetector() = default;

bool NetDetector::bindListener()
{
    if (isListening())
        return true;
    if (m_socket->bind(m_options.listenAddress, m_options.listenPort, QAbstractSocket::DontShareAddress))
        return true;
    addError(QStringLiteral("UDP port %1 cannot be used: %2").arg(m_options.listenPort).arg(m_socket->errorString()));
    m_socket->abort();
    return false;
}

bool NetDetector::isListening() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 NetDetector::listenPort() const
{
    return m_socket->localPort();
}

std::optional<QList<NetDetectDestination>> NetDetector::destinations() const
{
    if (m_options.destinations)
        return parseNetDetectDestinations(*m_options.destinations, m_options.modemPort);
    return broadcastDestinations(m_options.modemPort);
}

void NetDetector::detect()
{
    m_lines.clear();
    emit cleared();
    if (!bindListener())
        return;
    const std::optional<QList<NetDetectDestination>> targets = destinations();
    if (!targets) {
        addError(QStringLiteral("NetDetectTo in settings.ini is not a list of IPv4 addresses: ")
                 + m_options.destinations.value_or(QString()));
        return;
    }
    if (targets->isEmpty()) {
        addError(QStringLiteral("No network interface can send the request"));
        return;
    }
    const QByteArray request = netDetectRequest();
    m_sending = true;
    for (const NetDetectDestination &target : *targets) {
        if (m_socket->writeDatagram(request, target.address, target.port) != request.size())
            addError(QStringLiteral("%1: %2").arg(target.address.toString(), m_socket->errorString()));
    }
    m_sending = false;
}

void NetDetector::readPending()
{
    for (int i = 0; i < datagramsPerTurn && m_socket->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (datagram.isValid())
            receive(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()),
                    static_cast<int>(datagram.interfaceIndex()));
    }
}

void NetDetector::receive(const QByteArray &data, const QHostAddress &sender, quint16 senderPort, int interfaceIndex)
{
    bool ipv4 = false;
    const quint32 senderIpv4 = sender.toIPv4Address(&ipv4);
    const QString host = ipv4 ? QHostAddress(senderIpv4).toString() : sender.toString();
    const NetDetectAnswer answer = showNetDetectAnswer(data);
    std::optional<FoundModem> modem;
    if (answer.tcpPort && *answer.tcpPort != 0)
        modem = FoundModem{host, *answer.tcpPort};

    QString from = QStringLiteral("From: %1 (%2)").arg(host).arg(senderPort);
    const QString interface = interfaceIndex > 0 ? QNetworkInterface::interfaceNameFromIndex(interfaceIndex) : QString();
    if (!interface.isEmpty())
        from += QStringLiteral(" on ") + interface;
    addLine(from, modem);
    for (const QString &line : answer.lines)
        addLine(line, modem);
}

void NetDetector::addLine(const QString &text, const std::optional<FoundModem> &modem)
{
    if (m_lines.size() >= maxLines)
        m_lines.remove(0, maxLines / 10);
    m_lines.append({text, modem});
    emit lineAdded(m_lines.constLast());
}

void NetDetector::addError(const QString &text)
{
    addLine(QStringLiteral("ERR!: ") + text);
}

QStringList NetDetector::lineTexts() const
{
    QStringList texts;
    for (const NetDetectLine &line : m_lines)
        texts.append(line.text);
    return texts;
}

} // namespace z7
