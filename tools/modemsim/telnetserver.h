#pragma once

#include "modemsim/linepacer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class QTcpServer;
class QTcpSocket;

struct telnet_t;
union telnet_event_t;

namespace z7::sim {

// The modem's Telnet side: one client at a time (a new one replaces the
// previous), asks the client for its terminal type, doubles FF when sending
// and collapses FF FF when receiving. Given a baud rate, it carries the bytes
// on the wire both ways no faster than a serial line of that rate would, as
// a modem behind a serial-to-network bridge does.
class TelnetServer : public QObject
{
    Q_OBJECT
public:
    explicit TelnetServer(QObject *parent = nullptr);
    ~TelnetServer() override;

    // Port 0 picks a free port.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;

    bool hasClient() const;
    void send(const QByteArray &data);
    void disconnectClient();
    void setBaud(int baud);   // 0 (the default): as fast as TCP goes
    int baud() const { return m_out.baud(); }

    // What the current client sent: raw on the wire, and as data bytes.
    const QByteArray &rawReceived() const { return m_raw; }
    QByteArray terminalType() const { return m_terminalType; }

signals:
    void clientConnected();
    void clientDisconnected();
    void dataReceived(const QByteArray &data);
    void dataSent(const QByteArray &data);   // data bytes to the client, before the wire's pacing

private:
    static void onTelnetEvent(telnet_t *telnet, telnet_event_t *event, void *user);
    void handleEvent(telnet_event_t *event);
    void acceptClient();
    void dropClient();
    void writeWire(const QByteArray &bytes);
    void readWire(const QByteArray &bytes);

    QTcpServer *m_server;
    QPointer<QTcpSocket> m_client;
    telnet_t *m_telnet = nullptr;
    QByteArray m_raw;
    QByteArray m_terminalType;
    PacedQueue m_out;   // wire bytes to the client
    PacedQueue m_in;    // wire bytes from the client
};

} // namespace z7::sim
