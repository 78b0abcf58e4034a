#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Modem text is 8-bit, one byte per character. It becomes UI text through
// Latin-1 so that every byte value passes unchanged in both directions.
namespace z7 {

inline QString fromModem(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The Latin-1 bytes of a text, or nothing when a character has none: what
// goes to the modem takes this way, so no character is ever sent as another
// byte.
inline std::optional<QByteArray> modemBytes(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
    }
    return text.toLatin1();
}

// The Latin-1 bytes of a text whose characters all have one (it came from
// the modem or a table of the program); a character without one becomes
// "?", never its low 8 bits.
inline QByteArray toModem(const QString &text)
{
    return text.toLatin1();
}

} // namespace z7
