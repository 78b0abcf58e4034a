#pragma once

#include "netdetect/addresswatch.h"
#include "netdetect/destinations.h"
#include "netdetect/netdetectpacket.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QUdpSocket;

namespace z7 {

// A modem that answered the request: where its command interface is.
struct FoundModem
{
    QString host;      // the address its answer came from
    quint16 tcpPort;   // the TCP port it gave

    bool operator==(const FoundModem &) const = default;
};

// One line of the discovery window. The lines of one sender form a block
// with a number of its own; the lines of a complete answer carry the modem
// they describe.
struct NetDetectLine
{
    QString text;
    std::optional<FoundModem> modem;
    quint64 block = 0;   // 0: a line of its own (INFO, ERR!)
};

struct NetDetectOptions
{
    quint16 listenPort = netDetectPort;                  // tests pass 0 for a free port
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 modemPort = netDetectPort;                   // where the request goes unless the destination names a port
    // settings.ini NetDetectTo; none: the limited broadcast and the network
    // broadcast addresses of every interface that can broadcast.
    std::optional<QString> destinations;
    LocalAddressWatch::AddressSource localAddresses;     // none: this machine's
    std::function<qint64()> clock;                       // milliseconds, never going back; none: a steady clock
};

// Finds modems on the network: the UDP listener, bound from creation for the
// whole run, the request and what came back. Datagrams are taken from
// anyone at any time; each sender (address and port) keeps only the lines
// of its latest datagram, unless that ranks lower than the one it replaces
// (then it is only counted), so that a modem that answers twice is listed
// once and a flood of datagrams can neither grow the list nor push out an
// answer. The lines are kept here so that nothing is lost while no window
// shows them.
class NetDetector : public QObject
{
    Q_OBJECT
public:
    // The most senders kept. When the list is full, a new sender takes the
    // place of the least recently heard one that ranks lower (a complete
    // answer to our request ranks above an answer when none was asked for,
    // which ranks above anything else); when none ranks lower it is only
    // counted. So a modem's answer is never pushed out by datagrams that
    // are not answers, nor by answers that came after it unasked.
    static constexpr qsizetype maxSenders = 256;
    // The most INFO and ERR! lines kept; older ones go first.
    static constexpr qsizetype maxNotices = 100;
    // How long after a request answers are expected; later datagrams are
    // marked as not asked for.
    static constexpr qint64 answerWindowMs = 10000;

    explicit NetDetector(NetDetectOptions options = {}, QObject *parent = nullptr);
    ~NetDetector() override;

    // Clears the lines and sends the request to every destination from the
    // listening socket (binding it again first if that failed at start).
    void detect();

    // The lines in the order their sender (or notice) first came, then a
    // line that counts the datagrams not listed, if there were any.
    QList<NetDetectLine> lines() const;
    QStringList lineTexts() const;
    // Datagrams received since the last search.
    quint64 datagramCount() const { return m_datagramCount; }
    bool isListening() const;
    quint16 listenPort() const;
    // The destinations of the next request; nothing when the setting is broken.
    std::optional<QList<NetDetectDestination>> destinations() const;
    // The setting's text; none: every interface that can broadcast.
    void setDestinations(std::optional<QString> text) { m_options.destinations = std::move(text); }

signals:
    // The lines changed: cleared, added or replaced.
    void changed();

private:
    enum class Rank { Other, UnaskedAnswer, Answer };
    struct Sender
    {
        quint16 port;   // compared first: the cheaper one
        QString host;
        bool operator==(const Sender &) const = default;
    };
    // A sender's block or a notice line.
    struct Entry
    {
        quint64 id;
        QStringList lines;
        std::optional<FoundModem> modem;
        std::optional<Sender> sender;
        Rank rank = Rank::Other;
        quint64 heard = 0;   // when its datagram came, in datagrams
    };

    bool bindListener();
    void readPending();
    void receive(const QByteArray &data, const QHostAddress &senderAddress, quint16 senderPort, int interfaceIndex);
    bool requestOutstanding() const;
    bool makeRoomFor(Rank rank);
    void addNotice(const QString &text);
    void addError(const QString &text);

    NetDetectOptions m_options;
    QUdpSocket *m_socket;
    LocalAddressWatch m_watch;
    bool m_sending = false;   // send errors are reported with their destination
    std::optional<qint64> m_requestSentAt;
    QList<Entry> m_entries;
    qsizetype m_senderCount = 0;
    quint64 m_nextId = 1;
    quint64 m_datagramCount = 0;
    quint64 m_unlistedCount = 0;
};

} // namespace z7
