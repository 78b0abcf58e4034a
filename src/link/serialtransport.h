/*
 * Puts a TComPort behind the Transport interface: opening, closing and writing are handed to the
 * component, and its received and deviceLost signals are passed on as the transport's own.
 */
#pragma once

#include "link/transport.h"

namespace z7 {

class TComPort;

// The modem on a serial port: 115200 baud 8N1, no handshake, raw chunks.
class SerialTransport : public Transport
{
    Q_OBJECT
public:
    explicit SerialTransport(QString port, QObject *parent = nullptr);

    TComLan kind() const override { return clCom; }
    void open() override;
    void close() override;
    bool isOpen() const override;
    // open() emits opened or openFailed before it returns, so callers find no state in between.
    bool isOpening() const override { return false; }
    void write(const QByteArray &bytes) override;
    qint32 writeBlock(const char *data, qint32 size, bool &counted) override;
    QString info() const override;
    QString openStatusText() const override;
    QString errorPrefix() const override { return QStringLiteral("  COM ERROR: "); }

    TComPort &comPort() { return *m_com; }

private:
    TComPort *m_com;
};

} // namespace z7
