#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace z7 {

// "yymmddhhnnss" of the given local time: the first part of log file names.
QString nowStampText(const QDateTime &when = QDateTime::currentDateTime());

// True when the whole text is an optionally signed decimal 32-bit integer.
bool isIntegerText(const QString &text);

// Replaces every occurrence of pattern, always searching again from the
// start; the replacement must therefore not contain the pattern.
void replaceAllText(const QByteArray &pattern, const QByteArray &replacement, QByteArray &text);

// The text after the first `count` separators; empty when there are fewer.
QString textAfterSeparators(QString text, QChar separator, int count);

// Index of the first line starting with prefix (case-sensitive), or -1.
// A prefix that is blank after trimming never matches.
int indexOfPrefix(const QString &prefix, const QStringList &lines);

// Control characters, "$" and bytes above 127 written as "[$XX]".
QString printableText(const QString &text);

// Text from outside (a server, a modem, a file name, a datagram) made safe to
// show: C0 and C1 control characters, DEL and the characters that change the
// direction of text or hide in it are written as "\\x.." / "\\u....".
// Printable text, including letters beyond Latin-1, passes unchanged.
QString escapedForDisplay(const QString &text);

// Trims characters with codes up to 32 from both ends.
QString trimControls(const QString &text);
QByteArray trimControls(const QByteArray &text);

// Leading integer of a text: blanks skipped, optional sign, digits; 0 when none.
int leadingInteger(const QString &text);

inline bool bitOf(quint32 value, int bit)
{
    return (value >> (static_cast<unsigned>(bit) % 32U)) & 1U;
}

} // namespace z7
