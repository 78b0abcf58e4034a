// The discovery datagrams, the request's destinations and the local
// address watch: everything that needs no socket.
#include "core/modeltable.h"
#include "netdetect/addresswatch.h"
#include "netdetect/destinations.h"
#include "netdetect/netdetectpacket.h"

#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// A well-formed answer: type 1, MAC 00 11 22 AA BB CC, serial 01..08,
// port 0B B8, S38 3C, call sign "TEST".
QByteArray sampleAnswer()
{
    // Explicit lengths keep the NUL bytes, at which a plain literal would end. The offsets used by
    // the tests below follow from this order: magic 0, zero byte 4, type 5, MAC 6, serial 12, port
    // 20, S38 22, call sign 23, last byte 31.
    return QByteArray("KM6N\x00\x01", 6) + QByteArray::fromHex("001122AABBCC") + QByteArray::fromHex("0102030405060708")
           + QByteArray::fromHex("0BB8") + QByteArray::fromHex("3C") + QByteArray("TEST\0\0\0\0", 8) + QByteArray(1, '\0');
}

// Overwrites as many bytes as the replacement holds, so the length stays the same while it fits,
// and works on a copy. Bytes after a short replacement keep their old value. A replacement that
// contains NUL needs an explicit size, or it would be cut there.
QByteArray with(QByteArray bytes, qsizetype at, const QByteArray &replacement)
{
    return bytes.replace(at, replacement.size(), replacement);
}

TEST(NetDetectPacket, RequestIsMagicThenZeroOne)
{
    EXPECT_EQ(netDetectRequest(), QByteArray::fromHex("4B4D364E0001"));
}

// Pins the whole output for one good datagram. The port is big-endian: 0B B8 is 11 * 256 + 184 =
// 3000.
TEST(NetDetectPacket, ValidAnswerDecodedLineByLine)
{
    ASSERT_EQ(sampleAnswer().size(), 32);
    const NetDetectAnswer answer = showNetDetectAnswer(sampleAnswer());
    EXPECT_EQ(answer.lines, QStringList({QStringLiteral(" TYP: KVT-M6"), QStringLiteral(" MAC: 00:11:22:AA:BB:CC"),
                                         QStringLiteral("SERN: 0102030405060708"), QStringLiteral("PORT: 3000"),
                                         QStringLiteral(" S38: 3C"), QStringLiteral("CALL: TEST"), QString()}));
    EXPECT_EQ(answer.tcpPort, 3000);
    // Labels are padded so that the colon stands at index 4. The seventh line is the empty closing
    // one and has no colon, hence first(6).
    for (const QString &line : answer.lines.first(6))
        EXPECT_EQ(line.indexOf(u':'), 4) << qPrintable(line);
}

// Each case changes one field of the sample and compares just the line that shows it; the line
// count proves that the datagram was still accepted.
TEST(NetDetectPacket, FieldsAtTheirLimits)
{
    struct Case
    {
        const char *name;
        QByteArray datagram;
        int lineIndex;
        QString line;
    };
    const QByteArray kr330 = with(sampleAnswer(), 5, QByteArray(1, '\x02'));
    const Case cases[] = {
        {"type 2", kr330, 0, QStringLiteral(" TYP: Z7korvel KR-330")},
        {"port FF FF", with(sampleAnswer(), 20, "\xFF\xFF"), 3, QStringLiteral("PORT: 65535")},
        {"call sign of 8 without NUL", with(sampleAnswer(), 23, "ABCDEFGH"), 5, QStringLiteral("CALL: ABCDEFGH")},
        {"call sign ends at the first NUL", with(sampleAnswer(), 23, QByteArray("AB\0CD", 5)), 5, QStringLiteral("CALL: AB")},
        {"empty call sign", with(sampleAnswer(), 23, QByteArray(8, '\0')), 5, QStringLiteral("CALL: ")},
        {"control bytes cannot break lines", with(sampleAnswer(), 23, "A\r\nB\x7F"), 5, QStringLiteral("CALL: A\\x0d\\x0aB\\x7f")},
        {"C1 controls are escaped too", with(sampleAnswer(), 23, QByteArray("\x85Z\x9B\0", 4)), 5, QStringLiteral("CALL: \\x85Z\\x9b")},
        {"escape starts a line of its own", with(sampleAnswer(), 23, "\x1B[2J"), 5, QStringLiteral("CALL: \\x1b[2J")},
        {"Latin-1 byte by byte", with(sampleAnswer(), 23, QByteArray("\xC4Z\0", 3)), 5, QStringLiteral("CALL: \u00C4Z")},
        {"last byte is not read", with(sampleAnswer(), 31, "\xFF"), 5, QStringLiteral("CALL: TEST")},
        {"S38 in upper case", with(sampleAnswer(), 22, "\xAB"), 4, QStringLiteral(" S38: AB")},
    };
    for (const Case &c : cases) {
        const NetDetectAnswer answer = showNetDetectAnswer(c.datagram);
        // Must be an ASSERT, because at() below needs the index to exist.
        ASSERT_EQ(answer.lines.size(), 7) << c.name;
        EXPECT_EQ(answer.lines.at(c.lineIndex), c.line) << c.name;
    }
}

// An empty datagram and the request itself give no lines at all, so a host that hears its own
// broadcast shows nothing. Other faults give one line and the empty closing line, and none of them
// gives a port.
TEST(NetDetectPacket, FaultyDatagramsGiveTheirInfoLineOnly)
{
    struct Case
    {
        const char *name;
        QByteArray datagram;
        QStringList lines;
    };
    const QStringList badLength{QStringLiteral("INFO: NO VALID KM6N PACKET LENGTH"), QString()};
    const QStringList badMagic{QStringLiteral("INFO: NO VALID KM6N PACKET"), QString()};
    // The lengths 31 and 33 enclose the one accepted size, 32. The zero at offset 4 counts as part
    // of the magic, while a bad type at offset 5 has a message of its own. Type 0 needs a sized
    // array, since the literal "\0" would be an empty replacement and leave type 1 in place.
    const Case cases[] = {
        {"empty", QByteArray(), {}},
        {"the request itself", netDetectRequest(), {}},
        {"7 bytes", sampleAnswer().left(7), badLength},
        {"31 bytes", sampleAnswer().left(31), badLength},
        {"33 bytes", sampleAnswer() + '\0', badLength},
        {"fifth byte not 00", with(sampleAnswer(), 4, "\x01"), badMagic},
        {"magic misspelt", with(sampleAnswer(), 0, "KM6X"), badMagic},
        {"type 3", with(sampleAnswer(), 5, "\x03"), {QStringLiteral(" TYP: UNKNOWN MODEM TYPE"), QString()}},
        {"type 0", with(sampleAnswer(), 5, QByteArray(1, '\0')), {QStringLiteral(" TYP: UNKNOWN MODEM TYPE"), QString()}},
    };
    for (const Case &c : cases) {
        const NetDetectAnswer answer = showNetDetectAnswer(c.datagram);
        EXPECT_EQ(answer.lines, c.lines) << c.name;
        EXPECT_FALSE(answer.tcpPort) << c.name;
    }
}

TEST(NetDetectPacket, EveryDiscoveryTypeOfTheModelTableHasItsName)
{
    for (const ModelInfo &model : allModels()) {
        // Models with type 0 are left out of the name check.
        if (model.discoveryType != 0) {
            // Compares the end only, so a discovery name may have a prefix before the table's
            // name.
            EXPECT_TRUE(discoveryTypeName(model.discoveryType).endsWith(QLatin1String(model.name))) << model.name;
        }
    }
    // Exact names as well, because the check in the loop would accept a wrong prefix.
    EXPECT_EQ(discoveryTypeName(kvtM6Model().discoveryType), QStringLiteral("KVT-M6"));
    EXPECT_EQ(discoveryTypeName(kr330Model().discoveryType), QStringLiteral("Z7korvel KR-330"));
}

// Random datagrams, mostly near the answer's shape, never crash the decoder
// and always give one of the shapes above.
TEST(NetDetectPacket, RandomDatagramsAlwaysGiveAWellFormedResult)
{
    // A fixed seed gives the same sequence of numbers in each run.
    QRandomGenerator random(20260115);
    for (int i = 0; i < 20000; ++i) {
        // About half the rounds start from the valid sample. The others start empty and get a
        // length of 0 to 69, on both sides of the valid 32.
        QByteArray datagram = random.bounded(2) ? sampleAnswer() : QByteArray();
        if (datagram.isEmpty()) {
            datagram.resize(random.bounded(70));
        } else if (random.bounded(4) == 0) {
            // A quarter of the samples are cut short or padded with zeros.
            datagram.resize(random.bounded(70), '\0');
        }
        // Overwrites up to five bytes at random places. The emptiness check matters because an
        // empty array has no byte to index.
        for (int flips = random.bounded(6); flips > 0 && !datagram.isEmpty(); --flips)
            datagram[random.bounded(static_cast<int>(datagram.size()))] = static_cast<char>(random.bounded(256));
        // One round in eight becomes a run of a single byte value with the length kept.
        if (random.bounded(8) == 0 && datagram.size() > 0)
            datagram = QByteArray(datagram.size(), static_cast<char>(random.bounded(256)));

        const NetDetectAnswer answer = showNetDetectAnswer(datagram);
        const qsizetype count = answer.lines.size();
        // 0 lines for a silent datagram, 2 for an info line with its closing line, 7 for a full
        // answer. ASSERT stops at the first bad datagram and prints it in hex.
        ASSERT_TRUE(count == 0 || count == 2 || count == 7) << datagram.toHex().constData();
        if (count > 0) {
            ASSERT_TRUE(answer.lines.constLast().isEmpty());
        }
        // A port is present exactly when the full answer is.
        ASSERT_EQ(answer.tcpPort.has_value(), count == 7);
        for (const QString &line : answer.lines)
            ASSERT_FALSE(line.contains(u'\n') || line.contains(u'\r') || line.contains(QChar(0)));
    }
}

// Every part is read as the decimal number it shows, or the whole setting
// is refused: a typo must never send the request somewhere else.
TEST(NetDetectDestinations, SettingTextParsedOrRefusedAsAWhole)
{
    using List = QList<NetDetectDestination>;
    const auto to = [](const char *address, quint16 port) {
        return NetDetectDestination{QHostAddress(QLatin1String(address)), port};
    };
    struct Case
    {
        const char *setting;
        // std::nullopt means refused, which is not the same as an empty list: " , " must be
        // refused too.
        std::optional<List> parsed;
    };
    const Case cases[] = {
        {"127.0.0.1", List{to("127.0.0.1", 1101)}},
        {" 127.0.0.1:4000, 127.255.255.255 ", List{to("127.0.0.1", 4000), to("127.255.255.255", 1101)}},
        {"10.0.0.1 192.168.1.255:1101", List{to("10.0.0.1", 1101), to("192.168.1.255", 1101)}},
        {"0.0.0.0", List{to("0.0.0.0", 1101)}},
        {"255.255.255.255:65535", List{to("255.255.255.255", 65535)}},
        {"10.0.0.1:1", List{to("10.0.0.1", 1)}},
        {"10.0.0.1:80", List{to("10.0.0.1", 80)}},
        {"100.200.250.10:10", List{to("100.200.250.10", 10)}},
        // leading zeros, signs and other ways of writing a number
        {"010.0.0.1", std::nullopt},
        {"10.0.0.01", std::nullopt},
        {"00.0.0.1", std::nullopt},
        {"10.0.0.000", std::nullopt},
        {"0x0A.0.0.1", std::nullopt},
        {"+10.0.0.1", std::nullopt},
        {"10.-0.0.1", std::nullopt},
        {"1e1.0.0.1", std::nullopt},
        {"10.0.0.1:0080", std::nullopt},
        {"10.0.0.1:+80", std::nullopt},
        {"10.0.0.1:-80", std::nullopt},
        {"10.0.0.1:080", std::nullopt},
        {"10.0.0.1:00", std::nullopt},
        {"10.0.0.1:0x50", std::nullopt},
        {"\u0661\u0660.0.0.1", std::nullopt},   // Arabic-Indic digits
        {"\uFF11\uFF10.0.0.1", std::nullopt},   // full-width digits
        {"10.0.0.1:\uFF18\uFF10", std::nullopt},
        // out of range, short, long, empty parts
        {"256.0.0.1", std::nullopt},
        {"300.0.0.1", std::nullopt},
        {"10.0.0.1:0", std::nullopt},
        {"10.0.0.1:65536", std::nullopt},
        {"10.0.0.1:99999", std::nullopt},
        {"10.0.0.1:4294967297", std::nullopt},
        {"10.0.0.1:", std::nullopt},
        {"10.0.0.1:1101:1", std::nullopt},
        {"127.1", std::nullopt},
        {"10.0.1", std::nullopt},
        {"10.0.0.1.5", std::nullopt},
        {"10..0.1", std::nullopt},
        {"10.0.0.", std::nullopt},
        {".10.0.0", std::nullopt},
        {"167772161", std::nullopt},
        // not an IPv4 address at all, or nothing
        {"", std::nullopt},
        {" , ", std::nullopt},
        {"localhost", std::nullopt},
        {"::1", std::nullopt},
        {"127.0.0.1:x", std::nullopt},
        {"127.0.0.1, nonsense", std::nullopt},
        {"127.0.0.1, 010.0.0.1", std::nullopt},
    };
    for (const Case &c : cases) {
        // Decoded as UTF-8 so that the non-ASCII digits reach the parser as digits and not as
        // unrelated Latin-1 characters.
        const QString setting = QString::fromUtf8(c.setting);
        EXPECT_EQ(parseNetDetectDestinations(setting, 1101), c.parsed) << c.setting;
    }
}

// The result depends on the machine, so only properties of each entry are checked; with no entries
// the test passes.
TEST(NetDetectDestinations, BroadcastListHoldsOnlyBroadcastAddressesOfUpInterfaces)
{
    // Only reads the interface list of this machine; nothing is sent.
    for (const NetDetectDestination &destination : broadcastDestinations(1101)) {
        EXPECT_EQ(destination.address.protocol(), QAbstractSocket::IPv4Protocol);
        EXPECT_FALSE(destination.address.isLoopback());
        EXPECT_EQ(destination.port, 1101);
        // Qt uses index 0 for an unknown interface.
        EXPECT_GT(destination.interfaceIndex, 0);
        EXPECT_FALSE(destination.interfaceName.isEmpty());
    }
}

// No event loop runs here, so each expected signal comes straight from start() or check().
TEST(LocalAddressWatch, ReportsAtStartAndOnEveryChangeOnly)
{
    QList<QHostAddress> current{QHostAddress(QStringLiteral("192.0.2.7"))};
    // Captures by reference, so changing current changes what the next check() sees.
    LocalAddressWatch watch([&current] { return current; });
    // The spy must exist before start(), which already emits the first report.
    QSignalSpy changes(&watch, &LocalAddressWatch::addressesChanged);
    watch.start(60000);
    ASSERT_EQ(changes.count(), 1);
    watch.check();
    EXPECT_EQ(changes.count(), 1);
    current.append(QHostAddress(QStringLiteral("198.51.100.3")));
    watch.check();
    // ASSERT, since at(1) below needs the second signal; its first argument is the new list.
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<QList<QHostAddress>>(), current);
    current.clear();
    watch.check();
    ASSERT_EQ(changes.count(), 3);
    // An empty list counts as a change and is replaced by the loopback address, so addresses() is
    // not empty here.
    EXPECT_EQ(watch.addresses(), QList<QHostAddress>{QHostAddress(QHostAddress::LocalHost)});
}

} // namespace
} // namespace z7
