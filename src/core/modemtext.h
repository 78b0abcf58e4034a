#pragma once

#include <QByteArray>
#include <QString>

// Modem text is 8-bit, one byte per character. It becomes UI text through
// Latin-1 so that every byte value passes unchanged in both directions.
namespace z7 {

inline QString fromModem(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// Takes the low 8 bits of every character, as the modem sees it.
inline QByteArray toModem(const QString &text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
    return bytes;
}

} // namespace z7
