/*
 * Carries one client's Telnet session between a TCP socket and Qt signals. Bytes from the socket
 * pass through m_in to readWire() and telnet_recv(), which calls back into handleEvent(), where
 * plain data becomes dataReceived. In the other direction, send() has telnet_send() encode the
 * data, and the encoded bytes come back through handleEvent() into m_out and then writeWire().
 * Both directions need the m_telnet state that acceptClient() creates and dropClient() frees.
 */
#include "telnetserver.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <libtelnet.h>

namespace z7::sim {

namespace {
// Echo and suppress-go-ahead are offered; the terminal type is asked for.
const telnet_telopt_t serverOptions[] = {
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
} // namespace

TelnetServer::TelnetServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_out([this](const QByteArray &bytes) { writeWire(bytes); })
    , m_in([this](const QByteArray &bytes) { readWire(bytes); })
{
    connect(m_server, &QTcpServer::newConnection, this, &TelnetServer::acceptClient);
}

TelnetServer::~TelnetServer()
{
    if (m_telnet != nullptr)
        telnet_free(m_telnet);
}

bool TelnetServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 TelnetServer::port() const
{
    return m_server->serverPort();
}

bool TelnetServer::hasClient() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void TelnetServer::acceptClient()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // This must come before the new socket is stored, since it empties both queues and frees
        // the old Telnet state. With two connections pending, the first is announced, then dropped
        // for the second.
        dropClient();
        m_client = socket;
        m_raw.clear();
        m_terminalType.clear();
        m_telnet = telnet_init(serverOptions, &TelnetServer::onTelnetEvent, 0, this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (socket != m_client)
                return;
            m_in.push(socket->readAll());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            if (socket != m_client)
                return;
            // What the client sent before it hung up reaches the modem, as
            // through a serial bridge.
            m_in.push(socket->readAll());
            // Bytes still held back by the pacing are handed over now, because dropClient() clears
            // m_in.
            m_in.deliverAll();
            dropClient();
        });
        telnet_negotiate(m_telnet, TELNET_DO, TELNET_TELOPT_TTYPE);
        telnet_negotiate(m_telnet, TELNET_WILL, TELNET_TELOPT_SGA);
        emit clientConnected();
    }
}

void TelnetServer::setBaud(int baud)
{
    m_out.setBaud(baud);
    m_in.setBaud(baud);
}

void TelnetServer::readWire(const QByteArray &bytes)
{
    if (m_telnet == nullptr)
        return;
    // Kept before decoding, so a dataReceived slot already finds these bytes in rawReceived(). FF
    // FF on the wire adds two bytes here but one FF to the data.
    m_raw += bytes;
    telnet_recv(m_telnet, bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TelnetServer::writeWire(const QByteArray &bytes)
{
    if (m_client)
        m_client->write(bytes);
}

void TelnetServer::dropClient()
{
    m_out.clear();
    m_in.clear();
    if (m_telnet != nullptr) {
        telnet_free(m_telnet);
        m_telnet = nullptr;
    }
    if (m_client) {
        QTcpSocket *client = m_client;
        m_client = nullptr;
        // Cut the handlers first: abort() can emit disconnected at once and would run the lambda
        // from inside this call.
        client->disconnect(this);
        client->abort();
        client->deleteLater();
        emit clientDisconnected();
    }
}

void TelnetServer::send(const QByteArray &data)
{
    if (m_telnet == nullptr || data.isEmpty())
        return;
    // For 41 FF the wire gets 41 FF FF, while dataSent reports 41 FF.
    telnet_send(m_telnet, data.constData(), static_cast<size_t>(data.size()));
    emit dataSent(data);
}

void TelnetServer::disconnectClient()
{
    dropClient();
}

void TelnetServer::onTelnetEvent(telnet_t *, telnet_event_t *event, void *user)
{
    static_cast<TelnetServer *>(user)->handleEvent(event);
}

void TelnetServer::handleEvent(telnet_event_t *event)
{
    switch (event->type) {
    case TELNET_EV_DATA:
        emit dataReceived(QByteArray(event->data.buffer, static_cast<qsizetype>(event->data.size)));
        break;
    case TELNET_EV_SEND:
        // The event's buffer is libtelnet's and lasts only for this callback, so the queue gets a
        // copy.
        m_out.push(QByteArray(event->data.buffer, static_cast<qsizetype>(event->data.size)));
        break;
    case TELNET_EV_WILL:
        // The name is requested only once the client agrees to give it; if it refuses,
        // m_terminalType stays empty.
        if (event->neg.telopt == TELNET_TELOPT_TTYPE)
            telnet_ttype_send(m_telnet);
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_IS)
            m_terminalType = QByteArray(event->ttype.name);
        break;
    default:
        break;
    }
}

} // namespace z7::sim
