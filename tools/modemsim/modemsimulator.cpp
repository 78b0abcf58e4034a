/*
 * Wires one shared modem to its Telnet, serial, discovery and web sides. Bytes from a transport go
 * into a session, and the session's output goes back to the same transport. The Telnet session is
 * replaced for each client, while the serial one is made once by startPty(); both work on the same
 * device state.
 */
#include "modemsim/modemsimulator.h"

namespace z7::sim {

ModemSimulator::ModemSimulator(QObject *parent)
    : QObject(parent)
    , m_discovery(m_modem.identity)
{
    // Every client starts with a fresh interpreter, as after a reconnect.
    connect(&m_telnet, &TelnetServer::clientConnected, this, [this] {
        m_telnetSession = std::make_unique<SimSession>(m_modem);
        connect(m_telnetSession.get(), &SimSession::output, &m_telnet, &TelnetServer::send);
        // Queued, so the link is cut only after the session has returned from the call that asked
        // for it.
        connect(m_telnetSession.get(), &SimSession::dropRequested, &m_telnet, &TelnetServer::disconnectClient,
                Qt::QueuedConnection);
    });
    connect(&m_telnet, &TelnetServer::dataReceived, this, [this](const QByteArray &bytes) {
        if (m_telnetSession)
            m_telnetSession->receive(bytes);
    });
}

ModemSimulator::~ModemSimulator() = default;

bool ModemSimulator::startTelnet(const QHostAddress &address, quint16 port)
{
    if (!m_telnet.listen(address, port))
        return false;
    // Taken from the server after listening, since a requested port of 0 is resolved only then.
    m_discovery.setTcpPort(m_telnet.port());
    return true;
}

bool ModemSimulator::startPty()
{
    m_pty = std::make_unique<PtyLink>();
    if (!m_pty->isOpen())
        return false;
    m_pty->setBaud(m_serialBaud);
    m_ptySession = std::make_unique<SimSession>(m_modem);
    connect(m_pty.get(), &PtyLink::received, m_ptySession.get(), &SimSession::receive);
    connect(m_ptySession.get(), &SimSession::output, m_pty.get(), &PtyLink::send);
    connect(m_ptySession.get(), &SimSession::dropRequested, m_pty.get(), &PtyLink::unplug, Qt::QueuedConnection);
    return true;
}

void ModemSimulator::setSerialBaud(int baud)
{
    m_serialBaud = baud;
    if (m_pty)
        m_pty->setBaud(baud);
}

QString ModemSimulator::ptyPath() const
{
    return m_pty ? m_pty->devicePath() : QString();
}

bool ModemSimulator::startDiscovery(quint16 port)
{
    return m_discovery.listen(port);
}

bool ModemSimulator::startWeb(const QString &host, int port, const QString &root)
{
    QString folder = root;
    if (folder.isEmpty()) {
        // The temporary folder is a member declared before the web server, so it is removed only
        // after the server is destroyed.
        folder = m_demoRoot.path();
        if (!FirmwareWebServer::buildDemoCatalogue(folder))
            return false;
    }
    m_web = std::make_unique<FirmwareWebServer>(folder);
    return m_web->start(host, port);
}

} // namespace z7::sim
