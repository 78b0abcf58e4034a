#pragma once

#include "link/serialbackend.h"

#include <QSocketNotifier>

#include <termios.h>

namespace z7 {

// The line settings as termios flags: raw 8-bit I/O, no parity check,
// hmSOFT as XON/XOFF both ways (DC1/DC3), hmHARD as RTS/CTS.
termios termiosFor(const termios &current, const LineSettings &settings);

// The modem lines a handshake mode holds: DTR always on; RTS on for hmOFF,
// off for hmSOFT, left to the driver (nullopt) for hmHARD.
struct ModemLines
{
    bool dtr = true;
    std::optional<bool> rts;
};
ModemLines modemLinesFor(THandshakeMode mode);

// Serial devices through POSIX termios. A port named like "COM3" opens the
// third standard serial device (/dev/ttyS2); any other name is a device path.
class PosixSerialBackend : public SerialBackend
{
public:
    PosixSerialBackend();
    ~PosixSerialBackend() override;

    static QString devicePathFor(const QString &port);

    bool open(const QString &port) override;
    QString errorString() const override { return m_error; }
    void configure(const LineSettings &settings) override;
    void clear() override;
    void close() override;

    qint64 write(const QByteArray &bytes) override;
    std::optional<QByteArray> readAll() override;
    qint64 bytesAvailable() const override;

    void setDtr(bool on) override;
    void setRts(bool on) override;
    bool lineState(quint32 modemStatusBit) const override;

    WaitResult waitForEvent() override;
    void wake() override;

private:
    void flushPending();
    std::optional<quint32> readModemStatus() const;

    int m_fd = -1;
    int m_wakePipe[2] = {-1, -1};
    QString m_error;
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    // Touched only by the reader thread.
    std::optional<quint32> m_lastStatus;
    bool m_statusSupported = false;
};

} // namespace z7
