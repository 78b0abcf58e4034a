#pragma once

#include <QByteArray>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include "core/error.h"

struct telnet_t;
union telnet_event_t;

namespace z7 {

class LinkError : public Error
{
public:
    using Error::Error;
};

// A Telnet client on a TCP socket: it negotiates like a well-behaved client
// (terminal type "dumb", suppress-go-ahead, everything else refused), delivers
// data bytes with a doubled FF collapsed to one, and doubles FF when sending.
class TelnetClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultConnectTimeoutMs = 5000;
    // What the socket holds before the peer has to wait, and what one
    // delivery carries at most.
    static constexpr qint64 socketBufferBytes = 256 * 1024;
    static constexpr qint64 readPieceBytes = 16 * 1024;

    explicit TelnetClient(QObject *parent = nullptr);
    ~TelnetClient() override;

    // Starts connecting; connected() or connectFailed() follows, the latter
    // with the reason when the host is unknown, refuses or does not answer in
    // time.
    void connectToHost(const QString &host, quint16 port, int timeoutMs = defaultConnectTimeoutMs);
    bool isConnecting() const { return m_connecting; }
    void disconnectFromHost();
    bool isConnected() const;
    QString peerAddress() const;

    // Sends data bytes; every FF goes out as FF FF.
    void write(const QByteArray &data);

signals:
    void connected();
    void connectFailed(const QString &reason);
    void dataAvailable(const QByteArray &data);
    // The peer closed the connection or it broke; not emitted for disconnectFromHost().
    void connectionLost(const QString &reason);

private:
    static void onTelnetEvent(telnet_t *telnet, telnet_event_t *event, void *user);
    void handleEvent(telnet_event_t *event);
    void onReadyRead();
    void onSocketGone();
    void resetTelnet();
    void onConnected();
    void failConnect(const QString &reason);

    QTcpSocket m_socket;
    QTimer m_connectTimer;
    int m_connectTimeoutMs = defaultConnectTimeoutMs;
    bool m_connecting = false;
    telnet_t *m_telnet = nullptr;
    bool m_closing = false;
};

} // namespace z7
