/*
 * Sends the discovery request over one UDP socket and turns what comes back into a bounded list of
 * text lines. detect() clears the list, sends and returns; answers arrive later through the
 * socket's readyRead signal, readPending() and receive(), which ranks a datagram by its content
 * and by the time of the last successful send. Sender blocks and notices share m_entries, and
 * m_senderCount tells how many of them are senders, so whoever adds or removes a sender must keep
 * that count in step. lines() builds the text from the list when asked, after changed() has told
 * the window to look.
 */
#include "netdetect/netdetector.h"

#include "core/textutil.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <algorithm>
#include <chrono>

namespace z7 {

namespace {
// Datagrams handled in one go; the rest wait for the socket's next read
// notice, a turn of the event loop later, so a flood cannot keep the window
// from answering. (Asking again by a queued call instead could leave a read
// notice with nothing to read, after which the socket gives no more.)
constexpr int datagramsPerTurn = 64;

// Monotonic, so that setting the system time can neither stretch nor cut short the answer window.
qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString destinationText(const NetDetectDestination &target)
{
    QString text = target.address.toString();
    if (!target.interfaceName.isEmpty())
        text += QStringLiteral(" on ") + escapedForDisplay(target.interfaceName);
    return text;
}
} // namespace

// m_watch reads m_options.localAddresses, so m_options has to stay declared before it in the
// class: members are initialised in the order of their declaration.
NetDetector::NetDetector(NetDetectOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_socket(new QUdpSocket(this))
    , m_watch(m_options.localAddresses, this)
{
    // Filled in once here, so that detect() and requestOutstanding() can call the clock without a
    // test.
    if (!m_options.clock)
        m_options.clock = steadyMilliseconds;
    connect(m_socket, &QUdpSocket::readyRead, this, &NetDetector::readPending);
    connect(m_socket, &QUdpSocket::errorOccurred, this, [this] {
        // While detect() is sending, it reports a failed write itself, together with the
        // destination; without the flag the same failure could be listed twice. A failed bind is
        // reported by bindListener().
        if (!m_sending && m_socket->state() == QAbstractSocket::BoundState)
            addError(m_socket->errorString());
    });
    connect(&m_watch, &LocalAddressWatch::addressesChanged, this, [this](const QList<QHostAddress> &addresses) {
        for (const QHostAddress &address : addresses)
            addNotice(QStringLiteral("INFO: ") + address.toString());
    });
    bindListener();
    // Started after its signal is connected, so that addresses reported while it starts are listed
    // too.
    m_watch.start();
}

NetDetector::~NetDetector() = default;

// Returns at once when the socket is already bound, so detect() can call it before each request
// and in this way retry a bind that failed earlier.
bool NetDetector::bindListener()
{
    if (isListening())
        return true;
    // The port is claimed for this socket alone, so that no second listener shares it and takes
    // some of the answers.
    if (m_socket->bind(m_options.listenAddress, m_options.listenPort, QAbstractSocket::DontShareAddress))
        return true;
    addError(QStringLiteral("UDP port %1 cannot be used: %2").arg(m_options.listenPort).arg(m_socket->errorString()));
    // Resets the socket for the next attempt; the error text has to be read before this.
    m_socket->abort();
    return false;
}

bool NetDetector::isListening() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 NetDetector::listenPort() const
{
    // The port really bound, which is how a caller learns the number when the option was 0.
    return m_socket->localPort();
}

std::optional<QList<NetDetectDestination>> NetDetector::destinations() const
{
    // An option that is not set leads to the broadcast addresses; one that is set but cannot be
    // parsed gives nullopt, and detect() then sends nothing.
    if (m_options.destinations)
        return parseNetDetectDestinations(*m_options.destinations, m_options.modemPort);
    return broadcastDestinations(m_options.modemPort);
}

void NetDetector::detect()
{
    // Notices go as well as senders, but m_nextId runs on, so a block number from before is not
    // given to a new sender.
    m_entries.clear();
    m_senderCount = 0;
    m_datagramCount = 0;
    m_unlistedCount = 0;
    // Until a send below succeeds, an arriving answer counts as not asked for.
    m_requestSentAt.reset();
    emit changed();
    if (!bindListener())
        return;
    const std::optional<QList<NetDetectDestination>> targets = destinations();
    if (!targets) {
        addError(QStringLiteral("NetDetectTo in settings.ini is not a list of IPv4 addresses: ")
                 + escapedForDisplay(m_options.destinations.value_or(QString())));
        return;
    }
    if (targets->isEmpty()) {
        addError(QStringLiteral("No network interface can send the request"));
        return;
    }
    const QByteArray request = netDetectRequest();
    m_sending = true;
    for (const NetDetectDestination &target : *targets) {
        QNetworkDatagram datagram(request, target.address, target.port);
        if (target.interfaceIndex > 0)
            datagram.setInterfaceIndex(static_cast<uint>(target.interfaceIndex));
        // Each success moves the time stamp, so the answer window runs from the last datagram
        // sent. A destination that fails gets its own error line and does not stop the others.
        if (m_socket->writeDatagram(datagram) == request.size())
            m_requestSentAt = m_options.clock();
        else
            addError(QStringLiteral("%1: %2").arg(destinationText(target), m_socket->errorString()));
    }
    m_sending = false;
}

bool NetDetector::requestOutstanding() const
{
    // With a request sent at 5000, a datagram at 15000 still counts as asked for and one at 15001
    // does not.
    return m_requestSentAt && m_options.clock() - *m_requestSentAt <= answerWindowMs;
}

void NetDetector::readPending()
{
    for (int i = 0; i < datagramsPerTurn && m_socket->hasPendingDatagrams(); ++i) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        // A failed read gives an invalid datagram; it is dropped without being counted, but uses
        // up one of the turn's reads.
        if (datagram.isValid())
            receive(datagram.data(), datagram.senderAddress(), static_cast<quint16>(datagram.senderPort()),
                    static_cast<int>(datagram.interfaceIndex()));
    }
}

void NetDetector::receive(const QByteArray &data, const QHostAddress &senderAddress, quint16 senderPort, int interfaceIndex)
{
    ++m_datagramCount;
    bool ipv4 = false;
    const quint32 senderIpv4 = senderAddress.toIPv4Address(&ipv4);
    // An IPv4 address in its IPv6-mapped form is brought to the plain form, so that one sender
    // does not get two entries.
    const Sender sender{senderPort, ipv4 ? QHostAddress(senderIpv4).toString() : senderAddress.toString()};
    // Read once, so that the rank and the "unsolicited" mark cannot disagree when the window ends
    // in between.
    const bool asked = requestOutstanding();
    const NetDetectAnswer answer = showNetDetectAnswer(data);
    std::optional<FoundModem> modem;
    // Nothing can connect to port 0, so such an answer is listed but offers no modem and ranks as
    // Other.
    if (answer.tcpPort && *answer.tcpPort != 0)
        modem = FoundModem{sender.host, *answer.tcpPort};
    const Rank rank = !modem ? Rank::Other : asked ? Rank::Answer : Rank::UnaskedAnswer;

    QString from = QStringLiteral("From: %1 (%2)").arg(sender.host).arg(sender.port);
    const QString interface = interfaceIndex > 0 ? QNetworkInterface::interfaceNameFromIndex(interfaceIndex) : QString();
    if (!interface.isEmpty())
        from += QStringLiteral(" on ") + escapedForDisplay(interface);
    if (!asked)
        from += QStringLiteral(", unsolicited");

    auto known = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &entry) { return entry.sender == sender; });
    if (known == m_entries.end()) {
        if (!makeRoomFor(rank)) {
            ++m_unlistedCount;
            emit changed();
            return;
        }
        m_entries.append({m_nextId++, {}, {}, sender});
        ++m_senderCount;
        // makeRoomFor() may have erased an entry and append() may have moved the storage, so the
        // old iterator is no longer valid.
        known = m_entries.end() - 1;
    } else if (rank < known->rank) {
        // An equal or higher rank replaces the block. After an Answer, an unasked repeat from the
        // same sender leaves the block and its heard value alone and only raises m_unlistedCount.
        ++m_unlistedCount;
        emit changed();
        return;
    }
    // The entry keeps its id and its place, so a repeated answer changes the text of a block
    // without moving it.
    known->lines = QStringList{from} + answer.lines;
    known->modem = modem;
    known->rank = rank;
    known->heard = m_datagramCount;
    emit changed();
}

// Frees a sender's place for a datagram of that rank when the list is full:
// the least recently heard of the lowest rank goes, if it ranks lower.
bool NetDetector::makeRoomFor(Rank rank)
{
    if (m_senderCount < maxSenders)
        return true;
    auto weakest = m_entries.end();
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        // The rank must be strictly lower: when all 256 places hold Rank::Answer, another Answer
        // is refused. Notices have no sender and are passed over.
        if (entry->sender && entry->rank < rank
            && (weakest == m_entries.end() || entry->rank < weakest->rank
                || (entry->rank == weakest->rank && entry->heard < weakest->heard)))
            weakest = entry;
    }
    if (weakest == m_entries.end())
        return false;
    m_entries.erase(weakest);
    --m_senderCount;
    return true;
}

void NetDetector::addNotice(const QString &text)
{
    if (m_entries.size() - m_senderCount >= maxNotices) {
        // The notices are what remains after subtracting the senders, so at least one exists here
        // and the search cannot fail; the first one found is the oldest.
        m_entries.erase(std::find_if(m_entries.begin(), m_entries.end(), [](const Entry &entry) { return !entry.sender; }));
    }
    m_entries.append({m_nextId++, {text}, {}, {}});
    emit changed();
}

void NetDetector::addError(const QString &text)
{
    addNotice(QStringLiteral("ERR!: ") + text);
}

QList<NetDetectLine> NetDetector::lines() const
{
    QList<NetDetectLine> lines;
    for (const Entry &entry : m_entries) {
        // Ids start at 1, which leaves block 0 free to mark notices.
        for (const QString &text : entry.lines)
            lines.append({text, entry.modem, entry.sender ? entry.id : 0});
    }
    if (m_unlistedCount > 0) {
        lines.append({QStringLiteral("INFO: %1 more datagrams not listed (at most %2 senders are kept, answers first)")
                          .arg(m_unlistedCount)
                          .arg(maxSenders),
                      std::nullopt});
    }
    return lines;
}

QStringList NetDetector::lineTexts() const
{
    QStringList texts;
    for (const NetDetectLine &line : lines())
        texts.append(line.text);
    return texts;
}

} // namespace z7
