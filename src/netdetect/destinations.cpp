#include "netdetect/destinations.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace z7 {

std::optional<QList<NetDetectDestination>> parseNetDetectDestinations(const QString &text, quint16 defaultPort)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    static const QRegularExpression dottedQuad(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$"));
    QList<NetDetectDestination> destinations;
    for (const QString &item : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        const QString host = colon < 0 ? item : item.left(colon);
        quint16 port = defaultPort;
        if (colon >= 0) {
            bool ok = false;
            const uint value = item.mid(colon + 1).toUInt(&ok);
            if (!ok || value == 0 || value > 65535)
                return std::nullopt;
            port = static_cast<quint16>(value);
        }
        const QHostAddress address(host);
        if (!dottedQuad.match(host).hasMatch() || address.protocol() != QAbstractSocket::IPv4Protocol)
            return std::nullopt;
        destinations.append({address, port});
    }
    if (destinations.isEmpty())
        return std::nullopt;
    return destinations;
}

QList<NetDetectDestination> broadcastDestinations(quint16 port)
{
    QList<NetDetectDestination> destinations;
    const auto wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning | QNetworkInterface::CanBroadcast;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if ((interface.flags() & wanted) != wanted || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const NetDetectDestination destination{entry.broadcast(), port};
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol && !entry.broadcast().isNull()
                && !destinations.contains(destination))
                destinations.append(destination);
        }
    }
    return destinations;
}

} // namespace z7
