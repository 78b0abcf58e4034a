#pragma once

#include "netdetect/addresswatch.h"
#include "netdetect/destinations.h"
#include "netdetect/netdetectpacket.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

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

// One line of the discovery window; the lines of a complete answer carry
// the modem they describe.
struct NetDetectLine
{
    QString text;
    std::optional<FoundModem> modem;
};

struct NetDetectOptions
{
    quint16 listenPort = netDetectPort;                  // tests pass 0 for a free port
    QHostAddress listenAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 modemPort = netDetectPort;                   // where the request goes unless the destination names a port
    // settings.ini NetDetectTo; none: the broadcast address of every
    // interface that can broadcast.
    std::optional<QString> destinations;
    LocalAddressWatch::AddressSource localAddresses;     // none: this machine's
};

// Finds modems on the network: the UDP listener, bound from creation for the
// whole run, the request and the lines that describe what came back. The
// lines are kept here so that nothing is lost while no window shows them.
class NetDetector : public QObject
{
    Q_OBJECT
public:
    // The most lines kept; older ones go first.
    static constexpr qsizetype maxLines = 5000;

    explicit NetDetector(NetDetectOptions options = {}, QObject *parent = nullptr);
    ~NetDetector() override;

    // Clears the lines and sends the request to every destination from the
    // listening socket (binding it again first if that failed at start).
    void detect();

    const QList<NetDetectLine> &lines() const { return m_lines; }
    QStringList lineTexts() const;
    bool isListening() const;
    quint16 listenPort() const;
    // The destinations of the next request; nothing when the setting is broken.
    std::optional<QList<NetDetectDestination>> destinations() const;
    // The setting's text; none: every interface that can broadcast.
    void setDestinations(std::optional<QString> text) { m_options.destinations = std::move(text); }

signals:
    void cleared();
    void lineAdded(const z7::NetDetectLine &line);

private:
    bool bindListener();
    void readPending();
    void receive(const QByteArray &data, const QHostAddress &sender, quint16 senderPort, int interfaceIndex);
    void addLine(const QString &text, const std::optional<FoundModem> &modem = std::nullopt);
    void addError(const QString &text);

    NetDetectOptions m_options;
    QUdpSocket *m_socket;
    LocalAddressWatch m_watch;
    bool m_sending = false;   // send errors are reported with their destination
    QList<NetDetectLine> m_lines;
};

} // namespace z7
