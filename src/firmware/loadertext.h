#pragma once

#include <QByteArray>
#include <QString>

// The flash loader's handshake bytes, and how the update words the bytes
// and times it reports.
namespace z7::loader {

inline constexpr char ack = 0x06;
inline constexpr char nak = 0x15;

// "1F DA 00 00 2F 58".
inline QString hexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// "DA".
inline QString hexByte(char byte)
{
    return QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0')).toUpper();
}

// "4.5" (seconds, one decimal).
inline QString secondsText(qint64 milliseconds)
{
    return QString::number(static_cast<double>(milliseconds) / 1000.0, 'f', 1);
}

} // namespace z7::loader
