#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

#include "core/error.h"

#include <functional>
#include <memory>

struct telnet_t;
union telnet_event_t;

namespace z7 {

class LinkError : public Error
{
public:
    using Error::Error;
};

// The Telnet protocol of a client without its socket: it negotiates like a
// well-behaved client (terminal type "dumb", suppress-go-ahead, everything
// else refused), hands on data bytes with a doubled FF collapsed to one, and
// doubles FF when sending. The subnegotiations of the options it refused
// never reach the Telnet library: a peer may send them at any time, and the
// library would act on some of them (a compression start) or read past the
// end of others (a long server-status list).
class TelnetProtocol
{
public:
    TelnetProtocol();
    ~TelnetProtocol();
    TelnetProtocol(const TelnetProtocol &) = delete;
    TelnetProtocol &operator=(const TelnetProtocol &) = delete;

    // Bytes from the peer; data goes to onData, answers to onSend.
    void receive(QByteArrayView bytes);
    // Data bytes to the peer, through onSend.
    void send(QByteArrayView data);

    // Whether the client takes part in subnegotiations of `option`.
    static bool acceptsSubnegotiation(unsigned char option);

    std::function<void(QByteArrayView data)> onData;
    std::function<void(QByteArrayView bytes)> onSend;
    // The library cannot go on with the stream; comes from inside receive(),
    // which must not destroy this object.
    std::function<void()> onFatalError;

private:
    // Where the scan of the received stream stands before the next byte.
    enum class Scan : quint8 {
        Data,            // plain data
        Command,         // after IAC
        Option,          // after IAC WILL/WONT/DO/DONT
        SubOption,       // after IAC SB
        Sub,             // inside a subnegotiation the library gets
        SubCommand,      // after IAC inside one
        Refused,         // inside a subnegotiation that is dropped
        RefusedCommand,  // after IAC inside one
        RefusedSkip      // the byte after an old-style compression start
    };

    static void onTelnetEvent(telnet_t *telnet, telnet_event_t *event, void *user);
    void handleEvent(telnet_event_t *event);
    QByteArray withoutRefusedSubnegotiations(QByteArrayView bytes);
    void scanCommand(unsigned char byte, QByteArray &out);

    telnet_t *m_telnet = nullptr;
    Scan m_scan = Scan::Data;
    unsigned char m_refusedOption = 0;
};

// A Telnet client on a TCP socket (the protocol above). A peer that does not
// read what the client sends (its answers to option requests pile up) is
// dropped before the unsent bytes pass writeBufferBytes.
class TelnetClient : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultConnectTimeoutMs = 5000;
    // What the socket holds before the peer has to wait, and what one
    // delivery carries at most.
    static constexpr qint64 socketBufferBytes = 256 * 1024;
    static constexpr qint64 readPieceBytes = 16 * 1024;
    // What one turn of the event loop takes from the socket; the rest is
    // taken on the next turns, so a peer that sends as fast as it can never
    // holds the window up for long.
    static constexpr qint64 readBytesPerTurn = 16 * 1024;
    // What may wait unsent for a peer that does not read, beyond what the
    // system itself holds for the connection.
    static constexpr qint64 writeBufferBytes = 1024 * 1024;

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
    // The peer closed the connection, it broke, or the client dropped it;
    // not emitted for disconnectFromHost().
    void connectionLost(const QString &reason);

private:
    void onReadyRead();
    bool takePieces(qint64 budget);
    void onSocketGone();
    void sendToPeer(QByteArrayView bytes);
    // Closes the connection once the current call has returned.
    void dropLater(const QString &reason);
    void endTelnet();
    void onConnected();
    void failConnect(const QString &reason);

    QTcpSocket m_socket;
    QTimer m_connectTimer;
    int m_connectTimeoutMs = defaultConnectTimeoutMs;
    bool m_connecting = false;
    std::unique_ptr<TelnetProtocol> m_telnet;
    std::unique_ptr<TelnetProtocol> m_ended;   // ended while it took a piece apart
    bool m_receiving = false;
    bool m_closing = false;
    bool m_dropping = false;   // a drop is on its way: nothing more is read or sent
    bool m_readScheduled = false;   // what is left after a turn's share is read on the next turn
};

} // namespace z7
