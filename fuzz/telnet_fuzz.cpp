// The Telnet receive path as the client runs it: the peer's stream (the
// input after two steering bytes) goes through the protocol whole and in
// pieces. Wherever it is cut, the data and the answers are the same; the
// data are the stream's bytes in order; the answers are only option replies
// and the terminal type; the library never stops on an error; and what the
// client sends is its data with FF doubled.
#include "fuzzing.h"

#include "link/telnetclient.h"

namespace {

using namespace z7;

struct Run
{
    QByteArray data;
    QByteArray sent;
    int fatalErrors = 0;
};

Run receive(const QByteArray &stream, quint8 cut, bool sendBetween)
{
    Run run;
    TelnetProtocol telnet;
    telnet.onData = [&run](QByteArrayView d) { run.data += d.toByteArray(); };
    telnet.onSend = [&run](QByteArrayView b) { run.sent += b.toByteArray(); };
    telnet.onFatalError = [&run] { ++run.fatalErrors; };
    const qsizetype piece = cut == 0 ? stream.size() : cut;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        telnet.receive(QByteArrayView(stream).sliced(at, std::min(piece, stream.size() - at)));
        if (sendBetween) {
            const qsizetype before = run.sent.size();
            telnet.send(stream.mid(at, 3));
            Z7_CHECK(run.sent.mid(before) == stream.mid(at, 3).replace("\xff", "\xff\xff"));
            run.sent.truncate(before);
        }
    }
    return run;
}

// The data are the stream's bytes in order, some left out.
bool isInOrderWithin(const QByteArray &data, const QByteArray &stream)
{
    qsizetype at = 0;
    for (const char byte : data) {
        at = stream.indexOf(byte, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

// Option replies (IAC WILL/WONT/DO/DONT option) and the terminal type.
bool areAnswers(const QByteArray &sent)
{
    static const QByteArray terminalType("\xff\xfa\x18\x00" "dumb\xff\xf0", 10);
    for (qsizetype at = 0; at < sent.size();) {
        if (sent.mid(at, terminalType.size()) == terminalType) {
            at += terminalType.size();
            continue;
        }
        const auto verb = static_cast<quint8>(sent.at(std::min(at + 1, sent.size() - 1)));
        if (sent.size() - at < 3 || static_cast<quint8>(sent[at]) != 0xFF || verb < 251 || verb > 254)
            return false;
        at += 3;
    }
    return true;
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
    const quint8 cut = input.byte();
    const bool sendBetween = input.byte() & 1;
    const QByteArray stream = input.rest();

    const Run whole = receive(stream, 0, false);
    Z7_CHECK(whole.fatalErrors == 0);
    Z7_CHECK(whole.data.size() <= stream.size());
    Z7_CHECK(isInOrderWithin(whole.data, stream));
    Z7_CHECK(areAnswers(whole.sent));
    if (!stream.contains('\xff'))
        Z7_CHECK(whole.data == stream && whole.sent.isEmpty());

    const Run pieces = receive(stream, cut, sendBetween);
    Z7_CHECK(pieces.data == whole.data && pieces.sent == whole.sent && pieces.fatalErrors == 0);
    return 0;
}
