#include "link/telnetclient.h"

#include <QTimer>

#include <libtelnet.h>

namespace z7 {

namespace {
// What we are willing to do: answer the terminal type, accept suppress-go-
// ahead in both directions. libtelnet refuses every other option.
const telnet_telopt_t clientOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
} // namespace

TelnetClient::TelnetClient(QObject *parent)
    : QObject(parent)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        failConnect(QStringLiteral("Connection timed out after %1 s").arg(m_connectTimeoutMs / 1000));
    });
    m_socket.setReadBufferSize(socketBufferBytes);
    connect(&m_socket, &QTcpSocket::connected, this, &TelnetClient::onConnected);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TelnetClient::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TelnetClient::onSocketGone);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (m_connecting)
            failConnect(m_socket.errorString());
        else if (m_socket.state() != QAbstractSocket::ConnectedState)
            onSocketGone();
    });
}

TelnetClient::~TelnetClient()
{
    m_closing = true;
    m_socket.abort();
    resetTelnet();
}

void TelnetClient::resetTelnet()
{
    if (m_telnet != nullptr) {
        telnet_free(m_telnet);
        m_telnet = nullptr;
    }
}

void TelnetClient::connectToHost(const QString &host, quint16 port, int timeoutMs)
{
    disconnectFromHost();
    m_closing = true;   // no connectionLost() while trying
    m_connectTimeoutMs = timeoutMs;
    m_connecting = true;
    m_connectTimer.start(timeoutMs);
    m_socket.connectToHost(host, port);
}

void TelnetClient::onConnected()
{
    if (!m_connecting)
        return;
    m_connecting = false;
    m_connectTimer.stop();
    m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    resetTelnet();
    // The Telnet state exists before the first byte is read.
    m_telnet = telnet_init(clientOptions, &TelnetClient::onTelnetEvent, 0, this);
    m_closing = false;
    emit connected();
    if (m_socket.bytesAvailable() > 0)
        onReadyRead();
}

void TelnetClient::failConnect(const QString &reason)
{
    if (!m_connecting)
        return;
    m_connecting = false;
    m_connectTimer.stop();
    m_socket.abort();
    m_closing = false;
    emit connectFailed(reason);
}

void TelnetClient::disconnectFromHost()
{
    m_connecting = false;
    m_connectTimer.stop();
    m_closing = true;
    // The last bytes written (an ESC or NAK of an end path) leave before the
    // connection closes.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.flush();
        m_socket.readAll();   // nothing unread: closing then resets nothing
    }
    m_socket.abort();
    resetTelnet();
    m_closing = false;
}

bool TelnetClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState && m_telnet != nullptr;
}

QString TelnetClient::peerAddress() const
{
    QHostAddress address = m_socket.peerAddress();
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(ipv4);
    return address.toString();
}

void TelnetClient::write(const QByteArray &data)
{
    if (isConnected() && !data.isEmpty())
        telnet_send(m_telnet, data.constData(), static_cast<size_t>(data.size()));
}

// Read in pieces: a peer that sends faster than the program can take it
// waits in its own TCP window, not in our memory.
void TelnetClient::onReadyRead()
{
    char piece[readPieceBytes];
    while (m_telnet != nullptr) {
        const qint64 got = m_socket.read(piece, sizeof piece);
        if (got <= 0)
            break;
        telnet_recv(m_telnet, piece, static_cast<size_t>(got));
    }
}

void TelnetClient::onSocketGone()
{
    if (m_closing || m_telnet == nullptr)
        return;
    const QString reason = m_socket.error() == QAbstractSocket::RemoteHostClosedError || m_socket.errorString().isEmpty()
                               ? QStringLiteral("The modem closed the connection")
                               : m_socket.errorString();
    m_socket.abort();
    resetTelnet();
    emit connectionLost(reason);
}

void TelnetClient::onTelnetEvent(telnet_t *, telnet_event_t *event, void *user)
{
    static_cast<TelnetClient *>(user)->handleEvent(event);
}

void TelnetClient::handleEvent(telnet_event_t *event)
{
    switch (event->type) {
    case TELNET_EV_DATA:
        emit dataAvailable(QByteArray(event->data.buffer, static_cast<qsizetype>(event->data.size)));
        break;
    case TELNET_EV_SEND:
        m_socket.write(event->data.buffer, static_cast<qint64>(event->data.size));
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(m_telnet, "dumb");
        break;
    case TELNET_EV_ERROR:
        // A protocol error from the peer: drop the connection rather than
        // guess what the following bytes mean.
        QTimer::singleShot(0, this, [this] {
            if (m_telnet != nullptr) {
                m_socket.abort();
                resetTelnet();
                emit connectionLost(QStringLiteral("Telnet protocol error"));
            }
        });
        break;
    default:
        break;
    }
}

} // namespace z7
