#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace z7 {

// One address the discovery request is sent to, out of one interface when
// the index is set (else the routing table chooses).
struct NetDetectDestination
{
    QHostAddress address;
    quint16 port;
    int interfaceIndex = 0;
    QString interfaceName = {};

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

// For every interface that is up, can broadcast and has an IPv4 address:
// the limited broadcast 255.255.255.255 out of that interface (which also
// reaches a modem still on an address outside the interface's networks),
// then the broadcast address of each of its IPv4 networks.
QList<NetDetectDestination> broadcastDestinations(quint16 port);

} // namespace z7
