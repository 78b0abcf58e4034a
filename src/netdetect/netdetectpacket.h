#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace z7 {

// The UDP port on which modems listen for the discovery request and from
// which the program sends it.
constexpr quint16 netDetectPort = 1101;

// The 6-byte request: "KM6N" 00 01.
QByteArray netDetectRequest();

struct NetDetectAnswer
{
    QStringList lines;               // the lines shown after the sender's "From:" line
    std::optional<quint16> tcpPort;  // set for a complete answer of a known modem type
};

// Decodes one received datagram of any length and content. Fewer than 7
// bytes (the request itself) give no lines; a datagram of another length
// than 32 or with the wrong magic gives one "INFO:" line; an answer of an
// unknown modem type gives only its type line. Whatever is shown ends
// with an empty line.
NetDetectAnswer showNetDetectAnswer(const QByteArray &datagram);

// The name a discovery type byte stands for, as the type line shows it;
// empty for an unknown type.
QString discoveryTypeName(quint8 type);

} // namespace z7
