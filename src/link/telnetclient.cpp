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

constexpr unsigned char iac = TELNET_IAC;
constexpr unsigned char subBegin = TELNET_SB;
constexpr unsigned char subEnd = TELNET_SE;
// The first compression option, whose start was IAC SB 85 WILL SE.
constexpr unsigned char oldCompression = 85;
} // namespace

TelnetProtocol::TelnetProtocol()
    : m_telnet(telnet_init(clientOptions, &TelnetProtocol::onTelnetEvent, 0, this))
{
}

TelnetProtocol::~TelnetProtocol()
{
    if (m_telnet != nullptr)
        telnet_free(m_telnet);
}

bool TelnetProtocol::acceptsSubnegotiation(unsigned char option)
{
    for (const telnet_telopt_t &entry : clientOptions) {
        if (entry.telopt == option)
            return true;
    }
    return false;
}

void TelnetProtocol::receive(QByteArrayView bytes)
{
    const QByteArray kept = withoutRefusedSubnegotiations(bytes);
    if (m_telnet != nullptr && !kept.isEmpty())
        telnet_recv(m_telnet, kept.constData(), static_cast<size_t>(kept.size()));
}

void TelnetProtocol::send(QByteArrayView data)
{
    if (m_telnet != nullptr && !data.isEmpty())
        telnet_send(m_telnet, data.data(), static_cast<size_t>(data.size()));
}

// The stream as the library would take it apart (commands, option
// requests, subnegotiations up to IAC SE), with the subnegotiations of
// refused options left out whole. Where the library ends a subnegotiation
// early (IAC and another command inside it, an old-style compression start)
// the scan ends it at the same byte, so no data byte is lost or taken for
// part of a subnegotiation.
QByteArray TelnetProtocol::withoutRefusedSubnegotiations(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (m_scan) {
        case Scan::Data:
            if (byte == iac)
                m_scan = Scan::Command;   // the IAC goes on with the command
            else
                out += c;
            break;
        case Scan::Command:
            scanCommand(byte, out);
            break;
        case Scan::Option:
            out += c;
            m_scan = Scan::Data;
            break;
        case Scan::SubOption:
            if (acceptsSubnegotiation(byte)) {
                out += static_cast<char>(iac);
                out += static_cast<char>(subBegin);
                out += c;
                m_scan = Scan::Sub;
            } else {
                m_refusedOption = byte;
                m_scan = Scan::Refused;
            }
            break;
        case Scan::Sub:
            out += c;
            if (byte == iac)
                m_scan = Scan::SubCommand;
            break;
        case Scan::SubCommand:
            if (byte == iac || byte == subEnd) {
                out += c;
                m_scan = byte == iac ? Scan::Sub : Scan::Data;
            } else {
                // Another command ends the subnegotiation: the library gets a
                // proper end (its IAC went before) and then the command.
                out += static_cast<char>(subEnd);
                scanCommand(byte, out);
            }
            break;
        case Scan::Refused:
            if (byte == iac)
                m_scan = Scan::RefusedCommand;
            else if (m_refusedOption == oldCompression && byte == TELNET_WILL)
                m_scan = Scan::RefusedSkip;
            break;
        case Scan::RefusedCommand:
            if (byte == iac)
                m_scan = Scan::Refused;   // a doubled FF inside
            else if (byte == subEnd)
                m_scan = Scan::Data;
            else
                scanCommand(byte, out);
            break;
        case Scan::RefusedSkip:
            m_scan = Scan::Data;
            break;
        }
    }
    return out;
}

// The byte after an IAC outside a subnegotiation; the IAC is still to be
// written (unless the command begins a subnegotiation that is dropped).
void TelnetProtocol::scanCommand(unsigned char byte, QByteArray &out)
{
    if (byte == subBegin) {
        m_scan = Scan::SubOption;
        return;
    }
    out += static_cast<char>(iac);
    out += static_cast<char>(byte);
    m_scan = byte >= TELNET_WILL && byte <= TELNET_DONT ? Scan::Option : Scan::Data;
}

void TelnetProtocol::onTelnetEvent(telnet_t *, telnet_event_t *event, void *user)
{
    static_cast<TelnetProtocol *>(user)->handleEvent(event);
}

void TelnetProtocol::handleEvent(telnet_event_t *event)
{
    switch (event->type) {
    case TELNET_EV_DATA:
        if (onData)
            onData(QByteArrayView(event->data.buffer, static_cast<qsizetype>(event->data.size)));
        break;
    case TELNET_EV_SEND:
        if (onSend)
            onSend(QByteArrayView(event->data.buffer, static_cast<qsizetype>(event->data.size)));
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(m_telnet, "dumb");
        break;
    case TELNET_EV_ERROR:
        if (onFatalError)
            onFatalError();
        break;
    default:
        break;
    }
}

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
    // The Telnet state exists before the first byte is read.
    m_telnet = std::make_unique<TelnetProtocol>();
    // A protocol ended while it takes a piece apart says nothing more.
    TelnetProtocol *telnet = m_telnet.get();
    telnet->onData = [this, telnet](QByteArrayView data) {
        if (m_telnet.get() == telnet)
            emit dataAvailable(data.toByteArray());
    };
    telnet->onSend = [this, telnet](QByteArrayView bytes) {
        if (m_telnet.get() == telnet)
            sendToPeer(bytes);
    };
    // A protocol error from the peer: drop the connection rather than guess
    // what the following bytes mean.
    telnet->onFatalError = [this, telnet] {
        if (m_telnet.get() == telnet)
            dropLater(QStringLiteral("Telnet protocol error"));
    };
    m_dropping = false;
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
    m_dropping = false;
    // The last bytes written (an ESC or NAK of an end path) leave before the
    // connection closes.
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.flush();
        m_socket.readAll();   // nothing unread: closing then resets nothing
    }
    m_socket.abort();
    endTelnet();
    m_closing = false;
}

bool TelnetClient::isConnected() const
{
    return m_socket.state() == QAbstractSocket::ConnectedState && m_telnet != nullptr && !m_dropping;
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
    if (isConnected())
        m_telnet->send(data);
}

void TelnetClient::sendToPeer(QByteArrayView bytes)
{
    if (m_dropping)
        return;
    m_socket.write(bytes.data(), bytes.size());
    if (m_socket.bytesToWrite() > writeBufferBytes) {
        dropLater(QStringLiteral("The modem did not read what was sent to it (more than %1 KiB waiting)")
                      .arg(writeBufferBytes / 1024));
    }
}

// Read in pieces: a peer that sends faster than the program can take it
// waits in its own TCP window, not in our memory.
void TelnetClient::onReadyRead()
{
    if (takePieces(readBytesPerTurn) && !m_readScheduled) {
        m_readScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_readScheduled = false;
            onReadyRead();
        });
    }
}

// Hands on pieces of what the socket holds until `budget` bytes are taken;
// true when more is left.
bool TelnetClient::takePieces(qint64 budget)
{
    char piece[readPieceBytes];
    qint64 taken = 0;
    while (m_telnet != nullptr && !m_dropping) {
        if (taken >= budget)
            return m_socket.bytesAvailable() > 0;
        const qint64 got = m_socket.read(piece, sizeof piece);
        if (got <= 0)
            break;
        taken += got;
        TelnetProtocol *telnet = m_telnet.get();
        m_receiving = true;
        telnet->receive(QByteArrayView(piece, got));
        m_receiving = false;
        m_ended.reset();
    }
    return false;
}

// Whoever hears the data may close the connection while the protocol is
// still taking the piece apart: then it goes once the piece is done.
void TelnetClient::endTelnet()
{
    if (!m_telnet)
        return;
    if (m_receiving)
        m_ended = std::move(m_telnet);
    else
        m_telnet.reset();
}

void TelnetClient::dropLater(const QString &reason)
{
    if (m_dropping)
        return;
    m_dropping = true;
    QTimer::singleShot(0, this, [this, reason] {
        if (!m_dropping || m_telnet == nullptr)
            return;
        m_dropping = false;
        endTelnet();   // so the socket's end is not reported as the peer's
        m_socket.abort();
        emit connectionLost(reason);
    });
}

void TelnetClient::onSocketGone()
{
    if (m_closing || m_telnet == nullptr)
        return;
    // What the modem sent before it closed is still handed on (at most what
    // the socket holds).
    takePieces(socketBufferBytes);
    if (m_closing || m_telnet == nullptr || m_dropping)
        return;
    const QString reason = m_socket.error() == QAbstractSocket::RemoteHostClosedError || m_socket.errorString().isEmpty()
                               ? QStringLiteral("The modem closed the connection")
                               : m_socket.errorString();
    endTelnet();
    m_dropping = false;
    m_socket.abort();
    emit connectionLost(reason);
}

} // namespace z7
