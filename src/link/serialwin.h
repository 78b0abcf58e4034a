#pragma once

#include "link/serialbackend.h"

#include <QDeadlineTimer>

#include <windows.h>

#include <memory>
#include <vector>

namespace z7 {

// The device control block for the line settings. Its flag word is 0x1011
// for hmOFF (binary, DTR and RTS held on), 0x0311 for hmSOFT (XON/XOFF both
// ways with DC1/DC3, RTS off) and 0x2015 for hmHARD (output waits for CTS,
// RTS driven as handshake). The parity check is never on; every other field
// keeps what `current` holds.
DCB dcbFor(const DCB &current, const LineSettings &settings);

// "\\.\COM12" for the port COM12; a name that already is a device path
// stays as it is.
QString windowsDevicePath(const QString &port);

// A serial port through the Windows communications functions, in
// overlapped mode: the reader thread waits for comm events, writes go out
// asynchronously and keep their bytes until the system is done with them.
class WinSerialBackend : public SerialBackend
{
public:
    WinSerialBackend();
    ~WinSerialBackend() override;
    WinSerialBackend(const WinSerialBackend &) = delete;
    WinSerialBackend &operator=(const WinSerialBackend &) = delete;

    bool open(const QString &port) override;
    QString errorString() const override { return m_error; }
    void configure(const LineSettings &settings) override;
    void setQueueSizes(quint32 in, quint32 out) override;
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
    struct PendingWrite;
    // Forgets the writes the system has finished, waiting for the others
    // until the deadline.
    void reapWrites(QDeadlineTimer deadline);
    std::optional<quint32> queuedInput() const;
    quint32 modemStatus() const;

    HANDLE m_handle = INVALID_HANDLE_VALUE;
    HANDLE m_wakeEvent = nullptr;    // manual reset: wake() ends every later wait
    HANDLE m_commEvent = nullptr;    // completion of WaitCommEvent (reader thread)
    HANDLE m_readEvent = nullptr;    // completion of ReadFile (user-interface thread)
    QString m_error;
    // Touched only by the reader thread once the port is open.
    DWORD m_waitMask = 0;
    bool m_polling = false;
    std::vector<std::unique_ptr<PendingWrite>> m_writes;
};

} // namespace z7
