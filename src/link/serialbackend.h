#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace z7 {

enum class TParity : quint8 { ptNONE, ptODD, ptEVEN, ptMARK, ptSPACE };
enum class TStopBit : quint8 { sbONE, sbONE5, sbTWO };
enum class TReceiveMode : quint8 { rmRAW, rmTERM };
enum class THandshakeMode : quint8 { hmOFF, hmSOFT, hmHARD };

struct LineSettings
{
    quint32 baud = 9600;
    quint8 dataBits = 8;
    TParity parity = TParity::ptNONE;
    TStopBit stopBits = TStopBit::sbONE;
    THandshakeMode handshake = THandshakeMode::hmOFF;
};

// Serial event bits and modem status bits, as the component reports them.
namespace SerialEvent {
inline constexpr quint32 rxChar = 0x0001;
inline constexpr quint32 cts = 0x0008;
inline constexpr quint32 dsr = 0x0010;
inline constexpr quint32 rlsd = 0x0020;
inline constexpr quint32 err = 0x0080;
inline constexpr quint32 ring = 0x0100;
} // namespace SerialEvent

namespace ModemStatus {
inline constexpr quint32 cts = 0x10;
inline constexpr quint32 dsr = 0x20;
inline constexpr quint32 ring = 0x40;
inline constexpr quint32 rlsd = 0x80;
} // namespace ModemStatus

// What the reader thread saw while it waited.
struct WaitResult
{
    enum class Kind { Events, Woken, DeviceLost };
    Kind kind = Kind::Woken;
    quint32 events = 0;        // SerialEvent bits
    quint32 modemStatus = 0;   // ModemStatus bits after the change
    QString reason;            // for DeviceLost
};

// The operating system's side of one open serial device. The reader thread
// calls waitForEvent(); everything else runs on the user-interface thread.
class SerialBackend
{
public:
    virtual ~SerialBackend() = default;

    // False with errorString() set when the device cannot be opened.
    virtual bool open(const QString &port) = 0;
    virtual QString errorString() const = 0;
    // Applies the line settings; a refused setting is not reported.
    virtual void configure(const LineSettings &settings) = 0;
    // The driver's queue sizes, where the system lets a program choose them.
    virtual void setQueueSizes(quint32 in, quint32 out)
    {
        Q_UNUSED(in);
        Q_UNUSED(out);
    }
    // Empties both queues and drops DTR and RTS.
    virtual void clear() = 0;
    virtual void close() = 0;

    // Writes what the device takes now and keeps the rest for later;
    // returns the count written by this call.
    virtual qint64 write(const QByteArray &bytes) = 0;
    // Everything received so far; nullopt (with errorString()) when the device is gone.
    virtual std::optional<QByteArray> readAll() = 0;
    virtual qint64 bytesAvailable() const = 0;

    virtual void setDtr(bool on) = 0;
    virtual void setRts(bool on) = 0;
    virtual bool lineState(quint32 modemStatusBit) const = 0;

    // Blocks (on the reader thread) until data, a line change, a lost device
    // or wake().
    virtual WaitResult waitForEvent() = 0;
    // Ends a pending or the next waitForEvent() with Kind::Woken; any thread.
    virtual void wake() = 0;
};

std::unique_ptr<SerialBackend> createSerialBackend();

// Follows the system's reason when a serial device is refused to the user.
inline const QString dialoutHint =
    QStringLiteral("dialout group: sudo adduser $USER dialout, then log in again");

} // namespace z7
