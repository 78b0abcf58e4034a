#pragma once

#include "link/serialbackend.h"

#include <QObject>
#include <QThread>

#include "core/error.h"

#include <functional>
#include <memory>

namespace z7 {

// The component's error, raised by open() and by the terminator parser.
class EComError : public Error
{
public:
    using Error::Error;
};

class TComPort;

// Waits for serial events and hands each one to the user-interface thread,
// blocking until it has been handled there.
class TCommThread : public QThread
{
    Q_OBJECT
public:
    TCommThread(TComPort &port, SerialBackend &device, quint64 session);

protected:
    void run() override;

private:
    TComPort &m_port;
    SerialBackend &m_device;
    quint64 m_session;
};

// One serial device: line settings, sending, and received bytes delivered as
// raw chunks or as lines ending in a terminator.
class TComPort : public QObject
{
    Q_OBJECT
public:
    explicit TComPort(QObject *parent = nullptr);
    ~TComPort() override;

    QString port() const { return m_port; }
    void setPort(const QString &port) { m_port = port; }
    quint32 baud() const { return m_settings.baud; }
    void setBaud(quint32 baud) { m_settings.baud = baud; }
    quint8 dataBits() const { return m_settings.dataBits; }
    void setDataBits(quint8 bits) { m_settings.dataBits = bits; }
    TParity parity() const { return m_settings.parity; }
    void setParity(TParity parity) { m_settings.parity = parity; }
    TStopBit stopBits() const { return m_settings.stopBits; }
    void setStopBits(TStopBit stopBits) { m_settings.stopBits = stopBits; }
    THandshakeMode handshakeMode() const { return m_settings.handshake; }
    void setHandshakeMode(THandshakeMode mode) { m_settings.handshake = mode; }
    TReceiveMode receiveMode() const { return m_receiveMode; }
    void setReceiveMode(TReceiveMode mode) { m_receiveMode = mode; }
    quint32 winQSizeIn() const { return m_queueIn; }
    quint32 winQSizeOut() const { return m_queueOut; }
    void setWinQSizes(quint32 in, quint32 out);

    // Where open() gets its device from: the system's serial devices unless
    // a test gives another.
    using BackendFactory = std::function<std::unique_ptr<SerialBackend>()>;
    void setBackendFactory(BackendFactory factory) { m_backendFactory = std::move(factory); }

    // "#13#10" notation of the terminator bytes.
    QString terminator() const;
    // Throws EComError on a malformed or empty text (see the two messages).
    void setTerminator(const QString &text);
    QByteArray terminatorBytes() const { return m_terminator; }

    bool portOpen() const { return m_session != nullptr; }
    bool stateInputCts() const { return m_cts; }
    bool stateInputDsr() const { return m_dsr; }
    bool stateInputRing() const { return m_ring; }
    bool stateInputRlsd() const { return m_rlsd; }

    void open();    // throws EComError; does nothing when already open
    void close();   // does nothing when not open
    void send(const QByteArray &data);
    quint32 sendByteBuf(const char *data, qint32 size);
    void setDTR(bool on);
    void setRTS(bool on);

    static QByteArray nextToken(QByteArray &text, char separator);
    static QString parityToStr(TParity parity);
    static int strToParity(const QString &name);    // -1 when no member has the name
    static QString stopbToStr(TStopBit stopBits);
    static int strToStopb(const QString &name);     // -1 when no member has the name

signals:
    void received(const QByteArray &data);
    void ctsChanged(bool on);
    void dsrChanged(bool on);
    void ringChanged(bool on);
    void rlsdChanged(bool on);
    void error();
    void transmitted();
    void portOpened();
    void portClosed();
    // The device went away while open (unplugged adapter, closed peer);
    // the port is closed already when this is emitted.
    void deviceLost(const QString &reason);

private:
    friend class TCommThread;
    struct Session;

    void dispatchCommEvent(quint64 session, const WaitResult &event);
    void handleReceive();
    void handleLineEvent(quint32 events, quint32 status);
    void doReceive(const QByteArray &data);
    void retire(std::unique_ptr<Session> session);
    void reapRetired();

    QString m_port = QStringLiteral("COM1");
    LineSettings m_settings;
    TReceiveMode m_receiveMode = TReceiveMode::rmTERM;
    quint32 m_queueIn = 8192;
    quint32 m_queueOut = 8192;
    QByteArray m_terminator = QByteArrayLiteral("\r\n");
    QByteArray m_rxBuf;
    bool m_cts = false;
    bool m_dsr = false;
    bool m_ring = false;
    bool m_rlsd = false;

    BackendFactory m_backendFactory = createSerialBackend;
    std::unique_ptr<Session> m_session;
    std::vector<std::unique_ptr<Session>> m_retired;
    quint64 m_nextSessionId = 1;
    int m_dispatchDepth = 0;
};

} // namespace z7
