/*
 * Opens the modem connection in two steps: the client connects, then the peer's address is looked
 * up in reverse, and only then is opened() emitted. m_opening covers both steps and m_open what
 * follows, and the two are never set together. Whichever of lookup, timeout, failure or close()
 * comes first clears m_opening, and later results are then ignored.
 */
#include "link/telnettransport.h"

#include "link/telnetclient.h"

#include <QHostAddress>
#include <QHostInfo>

namespace z7 {

TelnetTransport::TelnetTransport(QString host, int port, QObject *parent)
    : Transport(parent)
    , m_client(new TelnetClient(this))
    , m_host(std::move(host))
    , m_port(port)
{
    m_lookupTimer.setSingleShot(true);
    connect(&m_lookupTimer, &QTimer::timeout, this, [this] { peerNameKnown(m_peerAddress); });
    connect(m_client, &TelnetClient::connected, this, &TelnetTransport::connected);
    connect(m_client, &TelnetClient::connectFailed, this, &TelnetTransport::fail);
    connect(m_client, &TelnetClient::dataAvailable, this, &Transport::received);
    // A loss during the name lookup comes before opened(), so it is reported as a failed opening.
    // After close() both flags are clear and nothing is reported.
    connect(m_client, &TelnetClient::connectionLost, this, [this](const QString &reason) {
        const bool wasOpen = m_open;
        m_open = false;
        if (wasOpen)
            emit lost(reason);
        else if (m_opening)
            fail(reason);
    });
}

TelnetTransport::~TelnetTransport()
{
    // A lookup still running is cancelled, as its answer has no one left to go to.
    if (m_lookupId >= 0)
        QHostInfo::abortHostLookup(m_lookupId);
}

// A port outside the range would wrap to another one.
std::optional<LinkFailure> TelnetTransport::refusal() const
{
    if (m_port >= portMin && m_port <= portMax)
        return std::nullopt;
    const QString reason = QStringLiteral("port %1 is not between %2 and %3").arg(m_port).arg(portMin).arg(portMax);
    return LinkFailure{{errorPrefix() + reason, errorPrefix() + info()}, QStringLiteral("No connection: the LAN %1.").arg(reason)};
}

void TelnetTransport::open()
{
    if (m_opening || m_open)
        return;
    m_opening = true;
    // The cast keeps only the low 16 bits (65537 would become 1), so refusal() has to be asked
    // first.
    m_client->connectToHost(m_host, static_cast<quint16>(m_port));
}

void TelnetTransport::connected()
{
    m_peerAddress = m_client->peerAddress();
    lookUpPeerName();
}

void TelnetTransport::lookUpPeerName()
{
    m_peerName = m_peerAddress;
    m_lookupTimer.start(reverseLookupTimeoutMs);
    m_lookupId = QHostInfo::lookupHost(m_peerAddress, this, [this](const QHostInfo &found) {
        m_lookupId = -1;
        // A lookup that finds no name can hand back the address itself; text that parses as an
        // address is therefore not taken as a name.
        if (found.error() == QHostInfo::NoError && !found.hostName().isEmpty()
            && QHostAddress(found.hostName()).isNull())
            peerNameKnown(found.hostName());
        else
            peerNameKnown(m_peerAddress);
    });
}

// Reached from the lookup's answer or from the timer; the first one finishes the opening.
void TelnetTransport::peerNameKnown(const QString &name)
{
    if (!m_opening)
        return;
    m_lookupTimer.stop();
    // Still set only when the timer came first; the lookup's own callback has reset it already.
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    m_peerName = name;
    m_opening = false;
    // A client about to drop the connection already counts as not connected, before its
    // connectionLost() arrives.
    if (!m_client->isConnected()) {
        // The peer left while its name was looked up.
        emit openFailed({{errorPrefix() + QStringLiteral("The modem closed the connection"), errorPrefix() + info()}, {}});
        return;
    }
    m_open = true;
    emit opened();
}

void TelnetTransport::fail(const QString &reason)
{
    if (!m_opening)
        return;
    // Cleared before the signal, so a listener may call open() again at once.
    m_opening = false;
    m_lookupTimer.stop();
    emit openFailed({{errorPrefix() + reason, errorPrefix() + info()}, {}});
}

void TelnetTransport::close()
{
    m_opening = false;
    m_open = false;
    m_lookupTimer.stop();
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    m_client->disconnectFromHost();
}

bool TelnetTransport::isOpen() const
{
    // m_open alone can lag behind: the client stops being connected before it reports the loss.
    return m_open && m_client->isConnected();
}

void TelnetTransport::write(const QByteArray &bytes)
{
    if (isOpen())
        m_client->write(bytes);   // the Telnet layer doubles every FF
}

QString TelnetTransport::info() const
{
    if (m_open && m_client->isConnected())
        return QStringLiteral("LAN port control (%1 (IP:%2 / Host:%3 / Port:%4)")
            .arg(m_host, m_peerAddress, m_peerName)
            .arg(m_port);
    // Also the form in failure lines, since m_open is not set while opening.
    return QStringLiteral("LAN port control (%1)").arg(m_host);
}

QString TelnetTransport::openStatusText() const
{
    return QStringLiteral("Modem communication at LAN port IP %1 port %2.").arg(m_host).arg(m_port);
}

} // namespace z7
