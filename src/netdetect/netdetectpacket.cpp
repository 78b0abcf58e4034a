/*
 * Builds the discovery request and decodes the answers to it. showNetDetectAnswer() checks the
 * length, the magic and the type byte in that order and returns at the first that fails; only past
 * all three are the remaining fields read and tcpPort set. These checks must stay ahead of the
 * reads, because byteAt() leaves the range of its index to the caller.
 */
#include "netdetect/netdetectpacket.h"

#include "core/modeltable.h"
#include "core/textutil.h"

namespace z7 {

namespace {
constexpr qsizetype answerSize = 32;
// The length is given because the constructor would otherwise stop at the NUL and leave it out of
// the comparison.
const QByteArray magic("KM6N\x00", 5);

quint8 byteAt(const QByteArray &bytes, qsizetype index)
{
    // Where char is signed, a byte from 0x80 up would be negative and spoil the port number built
    // from it.
    return static_cast<quint8>(bytes.at(index));
}

QString hexBytes(const QByteArray &bytes, QStringView separator)
{
    QStringList parts;
    for (const char byte : bytes)
        parts.append(QStringLiteral("%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0')).toUpper());
    return parts.join(separator);
}

// Text up to the first NUL, byte for byte, with control and direction
// characters escaped so that a call sign can neither break the window's
// lines nor reorder them.
QString callSignText(const QByteArray &field)
{
    const qsizetype nul = field.indexOf('\0');
    return escapedForDisplay(QString::fromLatin1(nul < 0 ? field : field.left(nul)));
}
} // namespace

QByteArray netDetectRequest()
{
    return QByteArray("KM6N\x00\x01", 6);
}

QString discoveryTypeName(quint8 type)
{
    const ModelInfo *model = modelOfDiscoveryType(type);
    return model ? QString::fromLatin1(model->discoveryName) : QString();
}

NetDetectAnswer showNetDetectAnswer(const QByteArray &datagram)
{
    NetDetectAnswer answer;
    QStringList &lines = answer.lines;
    if (datagram.size() < 7)
        return answer;
    if (datagram.size() != answerSize) {
        lines << QStringLiteral("INFO: NO VALID KM6N PACKET LENGTH") << QString();
        return answer;
    }
    if (!datagram.startsWith(magic)) {
        lines << QStringLiteral("INFO: NO VALID KM6N PACKET") << QString();
        return answer;
    }
    const QString typeName = discoveryTypeName(byteAt(datagram, 5));
    if (typeName.isEmpty()) {
        lines << QStringLiteral(" TYP: UNKNOWN MODEM TYPE") << QString();
        return answer;
    }
    // The high byte comes first: 0x04 and 0x4D give 4 * 256 + 77 = 1101.
    const auto tcpPort = static_cast<quint16>(byteAt(datagram, 20) << 8 | byteAt(datagram, 21));
    lines << QStringLiteral(" TYP: ") + typeName
          << QStringLiteral(" MAC: ") + hexBytes(datagram.mid(6, 6), u":")
          << QStringLiteral("SERN: ") + hexBytes(datagram.mid(12, 8), u"")
          << QStringLiteral("PORT: ") + QString::number(tcpPort)
          << QStringLiteral(" S38: ") + hexBytes(datagram.mid(22, 1), u"")
          << QStringLiteral("CALL: ") + callSignText(datagram.mid(23, 8))
          << QString();
    answer.tcpPort = tcpPort;
    return answer;
}

} // namespace z7
