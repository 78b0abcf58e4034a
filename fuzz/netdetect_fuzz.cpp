// Discovery datagrams and the NetDetectTo setting. A datagram of any length
// and content gives lines without a control character, ending with an empty
// one, and a modem's port only for a whole answer of a known model; a setting
// gives only IPv4 addresses and ports written plainly, or nothing.
#include "fuzzing.h"

#include "netdetect/destinations.h"
#include "netdetect/netdetectpacket.h"

namespace {

using namespace z7;

void datagram(const QByteArray &bytes)
{
    const NetDetectAnswer answer = showNetDetectAnswer(bytes);
    if (bytes.size() < 7) {
        Z7_CHECK(answer.lines.isEmpty() && !answer.tcpPort);
        return;
    }
    Z7_CHECK(!answer.lines.isEmpty() && answer.lines.last().isEmpty());
    for (const QString &line : answer.lines) {
        for (const QChar c : line)
            Z7_CHECK(c.unicode() >= 0x20 && (c.unicode() < 0x7F || c.unicode() > 0x9F));
    }
    if (answer.tcpPort) {
        Z7_CHECK(bytes.size() == 32 && bytes.startsWith(QByteArray("KM6N\0", 5)));
        Z7_CHECK(!discoveryTypeName(static_cast<quint8>(bytes[5])).isEmpty());
        Z7_CHECK(*answer.tcpPort == (static_cast<quint8>(bytes[20]) << 8 | static_cast<quint8>(bytes[21])));
        Z7_CHECK(answer.lines.size() == 7);
    } else {
        Z7_CHECK(answer.lines.size() == 2);
    }
}

void setting(const QString &text)
{
    const std::optional<QList<NetDetectDestination>> destinations = parseNetDetectDestinations(text, netDetectPort);
    if (!destinations)
        return;
    Z7_CHECK(!destinations->isEmpty());
    for (const NetDetectDestination &destination : *destinations) {
        Z7_CHECK(destination.address.protocol() == QAbstractSocket::IPv4Protocol);
        Z7_CHECK(destination.port >= 1);
        // Written in the text as it is meant.
        const QString address = destination.address.toString();
        Z7_CHECK(text.contains(address));
        Z7_CHECK(destination.port == netDetectPort || text.contains(address + u':' + QString::number(destination.port)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    const quint8 choice = input.byte();
    const QByteArray rest = input.rest();
    if (choice & 1)
        setting(QString::fromLatin1(rest));
    else
        datagram(rest);
    return 0;
}
