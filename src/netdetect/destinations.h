#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace z7 {

// One address the discovery request is sent to.
struct NetDetectDestination
{
    QHostAddress address;
    quint16 port;

    bool operator==(const NetDetectDestination &) const = default;
};

// The request's destinations as settings.ini gives them: IPv4 addresses,
// each with an optional ":port" (else `defaultPort`), separated by commas
// or blanks, e.g. "127.0.0.1:1101". Each part of an address is a decimal
// number 0-255 and a port a decimal number 1-65535, both written without a
// sign and without leading zeros ("010" could be meant as octal 8). Nothing
// when the text holds no destination or anything that is not one: a typo
// must not turn into a datagram to somewhere else.
std::optional<QList<NetDetectDestination>> parseNetDetectDestinations(const QString &text, quint16 defaultPort);

// The broadcast address of every IPv4 network of every interface that is
// up and can broadcast, each once.
QList<NetDetectDestination> broadcastDestinations(quint16 port);

} // namespace z7
