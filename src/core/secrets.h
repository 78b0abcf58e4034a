#pragma once

#include <QString>

namespace z7 {

// What stands for a hidden key in every log line, trace and echo.
inline constexpr char16_t maskedMarker[] = u"<masked>";

// The text with every pass key and AES key hidden, as the event log, error
// lines and standard error show it: after the words PASSKEY, AESKEY or
// "Bluetooth key" (in any case; not "pass key" or "AES KEY", which name
// the setting and the job) and a blank, colon or "=", the rest of the
// line is the key (a closing quote at its end stays), and a key of four or
// more characters is hidden wherever else it stands in the text too (a
// modem that echoes the value it refused). Set files and backups keep the
// keys: they restore settings.
QString maskedSecrets(const QString &text);

// Why a key cannot go to the modem as its AES key, in words for the operator
// and without the key itself; empty when it can (an empty key included:
// there is nothing to send). A key holding a control character (a line
// break copied with it) would send what follows as a second command, and a
// character without an 8-bit code cannot be sent as itself.
QString aesKeyRefusal(const QString &key);

} // namespace z7
