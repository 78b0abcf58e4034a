/*
 * Produces the address and port pairs for a discovery request in two ways. One parses a configured
 * text and refuses it as a whole at the first bad item; the other walks the machine's network
 * interfaces and derives broadcast addresses. Only the second sets an interface index and name.
 */
#include "netdetect/destinations.h"

#include <QNetworkInterface>
#include <QRegularExpression>

namespace z7 {

namespace {
// A decimal number of ASCII digits without a sign or a leading zero, at
// most `maximum`; nothing otherwise.
std::optional<quint32> plainDecimal(QStringView text, quint32 maximum)
{
    // Five digits are enough for 65535 and keep the sum below far from overflowing: "70000" gets
    // through here and fails on the maximum, "010" fails on its leading zero.
    if (text.isEmpty() || text.size() > 5 || (text.size() > 1 && text.front() == u'0'))
        return std::nullopt;
    quint32 value = 0;
    for (const QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        value = value * 10 + static_cast<quint32>(ch.unicode() - u'0');
    }
    if (value > maximum)
        return std::nullopt;
    return value;
}

std::optional<QHostAddress> dottedQuad(QStringView text)
{
    const QList<QStringView> parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QStringView part : parts) {
        const std::optional<quint32> value = plainDecimal(part, 255);
        if (!value)
            return std::nullopt;
        address = address << 8 | *value;
    }
    return QHostAddress(address);
}
} // namespace

std::optional<QList<NetDetectDestination>> parseNetDetectDestinations(const QString &text, quint16 defaultPort)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    QList<NetDetectDestination> destinations;
    for (const QString &item : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype colon = item.indexOf(u':');
        const std::optional<QHostAddress> address = dottedQuad(colon < 0 ? QStringView(item) : QStringView(item).left(colon));
        std::optional<quint32> port = defaultPort;
        if (colon >= 0)
            port = plainDecimal(QStringView(item).mid(colon + 1), 65535);
        if (!address || !port || *port == 0)
            return std::nullopt;
        destinations.append({*address, static_cast<quint16>(*port)});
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
        QList<NetDetectDestination> ofInterface;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The list is empty only at the interface's first IPv4 entry, so the limited broadcast
            // comes first and once, and an interface without IPv4 adds nothing.
            if (ofInterface.isEmpty())
                ofInterface.append({QHostAddress(QHostAddress::Broadcast), port, interface.index(), interface.name()});
            const NetDetectDestination network{entry.broadcast(), port, interface.index(), interface.name()};
            // An entry may have no broadcast address, and two addresses in one network share
            // theirs; neither may add a useless or second destination.
            if (!entry.broadcast().isNull() && !ofInterface.contains(network))
                ofInterface.append(network);
        }
        destinations += ofInterface;
    }
    return destinations;
}

} // namespace z7
