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
// or blanks, e.g. "127.0.0.1:1101". Nothing when the text holds no
// destination or anything that is not one: a broken setting must not turn
// into a broadcast.
std::optional<QList<NetDetectDestination>> parseNetDetectDestinations(const QString &text, quint16 defaultPort);

// The broadcast address of every IPv4 network of every interface that is
// up and can broadcast, each once.
QList<NetDetectDestination> broadcastDestinations(quint16 port);

} // namespace z7
