// The simulated modem on a line like a real one: answers after a latency and
// in pieces, lines of its own while idle, a command line as a modem keeps it,
// transfers that give up, a serial side that outlives a reopen.
#include "modemsim/modemsimulator.h"
#include "rawpeers.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace z7::sim {
namespace {

using test::RawSerial;
using test::RawTelnet;

// Begins with the line break that ends an answer, so an answer's text plus `prompt` is all that is
// expected for one command. An empty line yields the prompt alone.
const QByteArray prompt = "\r\ncmd: ";
const QByteArray ack(1, '\x06');
const QByteArray syn(1, '\x16');
const QByteArray loaderReady = "NAK to exit.\r\n";   // the end of the loader's line

class SimulatedLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        ASSERT_TRUE(simulator.startPty());
    }
    // Fields left out of a designated initialiser take SimLine's defaults, so a test names just
    // the ones it changes.
    void setLine(const SimLine &line) { simulator.modem().setLine(line); }

    ModemSimulator simulator;
};

// Both sides, each with its own peer type.
template <typename Peer>
QByteArray askAndWait(Peer &peer, const QByteArray &command, const QByteArray &until)
{
    // Old data goes first, or a prompt from an earlier command would end the wait at once. The
    // answer stays in the peer until the next `take`.
    peer.take();
    peer.send(command);
    return peer.waitFor(until);
}

TEST_F(SimulatedLineTest, AnswersComeAfterTheLatencyOnBothSides)
{
    // The jitter may only add to the latency: the checks allow nothing under 120 ms and set no
    // upper bound.
    setLine({.latencyMs = 120, .jitterMs = 30});
    RawTelnet telnet(simulator.telnetPort());
    RawSerial serial(simulator.ptyPath());
    for (int round = 0; round < 2; ++round) {
        QElapsedTimer clock;
        clock.start();
        // The literal is split after the escape because A is a hex digit: written together, \x1bA
        // would be read as one number too large for a char.
        const QByteArray overTelnet = askAndWait(telnet, "\x1b" "ANotch\r", prompt);
        EXPECT_GE(clock.elapsed(), 120);
        clock.restart();
        const QByteArray overSerial = askAndWait(serial, "\x1b" "ANotch\r", prompt);
        EXPECT_GE(clock.elapsed(), 120);
        EXPECT_EQ(overTelnet, "ANotch: OFF" + prompt);
        EXPECT_EQ(overSerial, "ANotch: OFF" + prompt);
    }
}

TEST_F(SimulatedLineTest, AnswersArriveInPiecesThatAddUpToTheAnswer)
{
    setLine({.chunkBytes = 4, .chunkPauseMs = 15});
    RawSerial serial(simulator.ptyPath());
    const QByteArray answer = askAndWait(serial, "\x1b" "MYLevel\r", prompt);
    EXPECT_EQ(answer, "MYLevel: 4 (Level-IV If able to use)" + prompt);
    // The answer is 36 bytes and the prompt 7, so pieces of 4 make 11 sends. Fewer reads are
    // accepted, since one read can collect several pieces.
    EXPECT_GE(serial.arrivals, 3);
    RawTelnet telnet(simulator.telnetPort());
    // A condition that never holds serves events for the full time. Resetting the count afterwards
    // leaves just the reads of the answer in it.
    test::waitFor([] { return false; }, 100);   // the negotiation is done
    telnet.arrivals = 0;
    EXPECT_EQ(askAndWait(telnet, "\x1b" "MYLevel\r", prompt), answer);
    EXPECT_GE(telnet.arrivals, 3);
}

// A slow modem handles the lines one after the other: the second command's
// answer cannot come before both have taken their time, whatever the latency
// adds; the answers stay whole and in order.
TEST_F(SimulatedLineTest, ASlowModemAnswersOneLineAfterTheOtherOnBothSides)
{
    // The answer time counts once per command, the latency once per answer: the first is due after
    // 150 + 40 = 190 ms, the second after 2 * 150 + 40 = 340 ms, both from the same start. The
    // empty line in between adds a prompt but no time to these bounds.
    setLine({.answerTimeMs = 150, .latencyMs = 40});
    RawTelnet telnet(simulator.telnetPort());
    RawSerial serial(simulator.ptyPath());
    const QByteArray commands = "\x1b" "ANotch\r\r\x1b" "Listen\r";
    const QByteArray first = "ANotch: OFF" + prompt + prompt;
    const QByteArray both = first + "Listen: OFF" + prompt;
    // A failed ASSERT leaves the lambda, not the test, so the serial side is still checked when
    // the Telnet side fails.
    const auto check = [&](auto &peer, const char *side) {
        peer.take();
        QElapsedTimer clock;
        clock.start();
        peer.send(commands);
        ASSERT_TRUE(peer.waitFor(first).startsWith(first)) << side;
        EXPECT_GE(clock.elapsed(), 150 + 40) << side;
        EXPECT_EQ(peer.waitFor(both), both) << side;
        EXPECT_GE(clock.elapsed(), 2 * 150 + 40) << side;
    };
    check(telnet, "telnet");
    check(serial, "serial");
}

// The chatter lines, as a reader who knows them removes them from the stream.
QByteArray withoutChatter(QByteArray stream, int *removed)
{
    // A chatter line runs from its prefix to the end of the next prompt. "ANotch: OFF\r\ncmd:
    // \r\nSTATUS: x\r\ncmd: " becomes "ANotch: OFF\r\ncmd: " and adds 1 to the count. A line whose
    // prompt has not arrived yet stays in the stream, so a caller comparing the result has to wait
    // on. The count is added to, never reset here.
    for (const QByteArray &prefix : {QByteArray("\r\nSTATUS: "), QByteArray("\r\nMON: ")}) {
        for (qsizetype at = stream.indexOf(prefix); at >= 0; at = stream.indexOf(prefix)) {
            const qsizetype end = stream.indexOf(prompt, at + prefix.size());
            if (end < 0)
                break;
            stream.remove(at, end + prompt.size() - at);
            ++*removed;
        }
    }
    return stream;
}

TEST_F(SimulatedLineTest, ChatterComesBetweenAnswersNeverInsideThemAndStopsWithSt0OrT0)
{
    const std::pair<QByteArray, QByteArray> commands[] = {
        {"ANotch", "ANotch: OFF"},
        {"PACket APRS COmment", "PACket APRS COmment: >Z7korvel modem<\r\n(up to 40 characters)"},
        {"MYLevel", "MYLevel: 4 (Level-IV If able to use)"},
    };
    // Each round has a new client and needs chatter to come, although the round before ended by
    // turning it off.
    for (const QByteArray &off : {QByteArray("ST 0"), QByteArray("T 0")}) {
        setLine({.latencyMs = 20, .chunkBytes = 5, .chunkPauseMs = 2, .chatterIntervalMs = 10});
        RawTelnet client(simulator.telnetPort());
        int chatter = 0;
        // The assignment yields `chatter` itself, so the count is zeroed and its address passed in
        // one step. Each call goes through the whole stream again; without the zeroing, old lines
        // would be counted twice.
        const auto clean = [&] { return withoutChatter(client.data, &(chatter = 0)); };
        QByteArray expected;
        // Compares everything since the client connected, not just the newest answer, so a stray
        // byte fails this step and the ones after it.
        const auto expect = [&](const QByteArray &more) {
            expected += more;
            return test::waitFor([&] { return clean() == expected; });
        };
        for (const auto &[command, answer] : commands) {
            // Sent as the command list sends it, then typed in two parts with a pause.
            client.send("\x1b" + command + "\r\r");
            ASSERT_TRUE(expect(answer + prompt + prompt)) << off.constData() << ' ' << command.constData();
            // Half a command stands in the modem for 60 ms while chatter is due every 10 ms; the
            // rest must still complete it.
            client.send("\x1b" + command.left(3));
            test::waitFor([] { return false; }, 60);
            client.send(command.mid(3) + '\r');
            ASSERT_TRUE(expect(answer + prompt)) << off.constData() << ' ' << command.constData();
            const int before = chatter;
            // `clean()` is called for its effect on `chatter`; without it the count would never
            // change during the wait. Waiting for one more line makes sure chatter does flow
            // between the commands.
            EXPECT_TRUE(test::waitFor([&] { return clean(), chatter > before; }));
        }
        client.send("\x1b" + off + "\r");
        ASSERT_TRUE(expect(prompt)) << off.constData();
        EXPECT_GE(chatter, 3);

        // Quiet from then on: a marker command after a while shows nothing came between.
        const qsizetype quietFrom = client.data.size();
        test::waitFor([] { return false; }, 100);
        client.send("\x1b" "Listen\r");
        EXPECT_EQ(client.waitFor("Listen: OFF" + prompt).mid(quietFrom), "Listen: OFF" + prompt) << off.constData();
    }
}

TEST_F(SimulatedLineTest, EscDiscardsAHalfTypedLine)
{
    RawTelnet client(simulator.telnetPort());
    client.send("ADEC");   // typed on the terminal, never sent off
    client.send("\x1b" "ANotch\r");
    // Two escapes in a row act like one. Had "ADEC" or "xyz" been kept, the command after it would
    // be an unknown one and the exact comparison would fail.
    client.send("xyz\x1b\x1bListen\r");
    EXPECT_EQ(client.waitFor("Listen: OFF" + prompt), "ANotch: OFF" + prompt + "Listen: OFF" + prompt);
}

struct LineEnd
{
    const char *name;
    QByteArray bytes;
};

// GoogleTest finds this by the type's namespace and shows the name in its messages instead of the
// raw bytes of the struct.
void PrintTo(const LineEnd &end, std::ostream *out)
{
    *out << end.name;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class LineEndTest : public SimulatedLineTest, public ::testing::WithParamInterface<LineEnd>
{
};

TEST_P(LineEndTest, AnyTelnetClientHoldsASessionOfSeveralCommands)
{
    const QByteArray end = GetParam().bytes;
    RawTelnet client(simulator.telnetPort());
    // "BKchr 17" sets the value and answers with it; the plain "BKchr" that follows shows it was
    // kept. The doubled end must give exactly one extra prompt: an LF taken as a line end of its
    // own would add more, and a NUL left over would spoil the next command.
    client.send("ANotch" + end + "Listen" + end + "BKchr 17" + end);
    client.send("BKchr" + end + end + "MYLevel" + end);
    const QByteArray expected = "ANotch: OFF" + prompt + "Listen: OFF" + prompt + "BKchr: 17" + prompt + "BKchr: 17" + prompt
                                + prompt + "MYLevel: 4 (Level-IV If able to use)" + prompt;
    EXPECT_EQ(client.waitFor("MYLevel: 4 (Level-IV If able to use)" + prompt), expected);
}

INSTANTIATE_TEST_SUITE_P(Ends, LineEndTest,
                         ::testing::Values(LineEnd{"Cr", "\r"}, LineEnd{"CrLf", "\r\n"}, LineEnd{"CrNul", QByteArray("\r\0", 2)}),
                         [](const auto &param) { return std::string(param.param.name); });

struct SilentTransfer
{
    const char *name;
    QByteArray start;      // the command and what follows its " exit."
    // Empty when the silence is to begin right after the command.
    QByteArray thenSent;   // after which the PC falls silent
    QByteArray saying;     // what the modem says when it gives up
};

void PrintTo(const SilentTransfer &transfer, std::ostream *out)
{
    *out << transfer.name;
}

class TransferTimeoutTest : public SimulatedLineTest, public ::testing::WithParamInterface<SilentTransfer>
{
};

TEST_P(TransferTimeoutTest, TransfersGiveUpAfterSilenceAndReturnToThePrompt)
{
    setLine({.transferTimeoutMs = 300});
    const SilentTransfer &transfer = GetParam();
    RawTelnet client(simulator.telnetPort());
    // The silence begins with the last byte the modem hears: the clock starts
    // before it is sent, never after a marker that may come late.
    QElapsedTimer clock;
    clock.start();
    client.send(transfer.start);
    client.waitFor(" exit.");
    // With something more to send, the silence starts later, so the clock has to start again with
    // it.
    if (!transfer.thenSent.isEmpty()) {
        clock.restart();
        client.send(transfer.thenSent);
    }
    const QByteArray given = client.waitFor(transfer.saying + prompt);
    // Only the end is compared, because the modem's opening line, and in some cases more, comes
    // before it.
    EXPECT_TRUE(given.endsWith(transfer.saying + prompt));
    // 50 ms below the timeout that was set, which leaves room for a timer that fires a little
    // early.
    EXPECT_GE(clock.elapsed(), 250);
    client.take();
    client.send("\x1b" "ANotch\r");
    EXPECT_EQ(client.waitFor("ANotch: OFF" + prompt), "ANotch: OFF" + prompt);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, TransferTimeoutTest,
    ::testing::Values(SilentTransfer{"LoaderBeforeAck", "UPDATE\r", "", "time-out, no update."},
                      SilentTransfer{"LoaderAfterFlashInfo", "UPDATE\r", ack, "time-out, no update."},
                      SilentTransfer{"LoaderMidSector", "UPDATE\r", ack + QByteArray("\x06\x00\x02", 3) + QByteArray(100, 'x'),
                                     "time-out, no update."},
                      SilentTransfer{"LogBeforeSyn", "sys log get\r", "", "Log transfer: time-out."},
                      SilentTransfer{"LogAfterABlock", "sys log get\r", syn + ack, "Log transfer: time-out."}),
    [](const auto &param) { return std::string(param.param.name); });

TEST_F(SimulatedLineTest, TheSerialSessionOutlivesTheProgramReopeningThePort)
{
    RawSerial port(simulator.ptyPath());
    ASSERT_TRUE(port.isOpen());
    // Waiting for the prompt shows that "ST 0" was handled before the port closes. The "AN" is
    // completed by "otch" after the reopen, so the modem must keep both its half line and the
    // chatter setting.
    port.send("\x1b" "ST 0\r\x1b" "AN");   // chatter off, half a command typed
    port.waitFor(prompt);
    ASSERT_TRUE(port.reopen());
    setLine({.chatterIntervalMs = 10});
    port.take();
    port.send("otch\r");
    EXPECT_EQ(port.waitFor("ANotch: OFF" + prompt), "ANotch: OFF" + prompt);

    port.send("UPDATE\r");
    // Dropping everything up to the marker matters for the size check below: `reopen` does not
    // clear the peer's data, and the six bytes must be the first ones left.
    ASSERT_TRUE(port.skipPast(loaderReady));
    ASSERT_TRUE(port.reopen());
    port.send(ack);   // the loader still waits for it
    EXPECT_EQ(port.waitForSize(6), QByteArray("\x1f\xda\x00\x00\x2f\x58", 6));
    port.send(QByteArray(1, '\x15'));
    port.take();
    port.send("\x1b" "Listen\r");
    EXPECT_EQ(port.waitFor("Listen: OFF" + prompt), "Listen: OFF" + prompt);   // no chatter came back
}

// What the modem says, in its own words, for each kind of setting.
TEST_F(SimulatedLineTest, AnswerFormsOfEveryKind)
{
    struct Case
    {
        QByteArray command;
        QByteArray answer;
    };
    // The cases share one modem and run in order. A setting changes what later cases would read:
    // "PACket Baud" has to come before "PACket Baud 9600" to see the 1200 baud it starts with.
    // Commands match in any case, but the answer uses the modem's own spelling. "ADECoder" alone
    // is refused although longer commands begin with it.
    const Case cases[] = {
        {"adecoder all", "ADECoder All: ON"},
        {"ADECoder Delay", "ADECoder Delay: 30 sec"},
        {"DISPlay Autodimm", "DISPlay Autodimm: 10 min"},
        {"FSKAmpl", "FSKAmpl: 300 mV (peak-to-peak)"},
        {"PACket APRS AUTOEvery", "PACket APRS AUTOEvery: 10 Beacons"},
        {"AUdio COPYGain", "AUdio COPYGain: 0 (X * 6 dB)"},
        {"MARk", "MARk: 1400 (Hz)"},
        {"BKchr", "BKchr: 25"},
        {"AUdio AUXInput", "AUdio AUXInput: 0 (IN-8 (AUX))"},
        {"MYLevel 2", "MYLevel: 2 (Level-II If able to use)"},
        {"MYcall", "MYcall: >N0CALL<"},
        {"PACket APRS STatus", "PACket APRS STatus: >QRV<\r\n(up to 40 characters)"},
        {"PACket Baud", "PACket Baud: STANDARD 1200 baud (AFSK)"},
        {"PACket Baud 9600", "PACket Baud: STANDARD 9600 baud (FSK)"},
        {"PACket Baud R600", "PACket Baud: ROBUST 600 baud"},
        {"BT PASSKEY", "Bluetooth passkey: 48151623"},
        {"BT MAC", "BT MAC: 00:1A:7D:DA:71:13"},
        {"DISPlay Bandwidth", "DISPlay Bandwidth: 3000 Hz"},
        {"PACket Baud 4800", "*** BAD ARGUMENT: 4800"},
        {"Listen maybe", "*** BAD ARGUMENT: maybe"},
        {"BT MAC 1", "*** ERROR: BT MAC is read only"},
        {"ADECoder", "*** ERROR: unknown command"},
    };
    RawTelnet client(simulator.telnetPort());
    for (const Case &c : cases)
        EXPECT_EQ(askAndWait(client, "\x1b" + c.command + "\r", prompt), c.answer + prompt) << c.command.constData();
}

TEST(SimParameterTable, ReadsTheFieldsOfEachLine)
{
    const SimParameterTable table(
        "; comment\n"
        "AUdio COPYGain          ;cfm:40 typ:i min:0 max:16 def:2 uni:'X * 6 dB' inf:Gain.\r\n"
        "\n"
        "AUdio AUXInput          ;cfm:40 typ:r max:1 def:0 inf:Select.<cr>0: IN-8 (AUX)<cr>1:MIC\n"
        "Listen                  ;cfm:ff typ:b def:1 inf:Listen.\n"
        "-EOF-                   ; end\n"
        "AFTER                   ;cfm:ff typ:b\n");
    // The comment, the empty line and whatever follows -EOF- do not count. Lines may end in CR LF
    // or LF.
    ASSERT_EQ(table.parameters().size(), 3);
    const SimParameter *gain = table.find("audio copygain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->command, QByteArray("AUdio COPYGain"));
    // The digits after cfm are hexadecimal: 40 is 0x40, not forty.
    EXPECT_EQ(gain->mask, 0x40);
    EXPECT_EQ(gain->kind, SimKind::Range);
    EXPECT_EQ(std::tuple(gain->min, gain->max, gain->def), std::tuple(0, 16, 2));
    EXPECT_EQ(gain->unit, QByteArray("X * 6 dB"));
    const SimParameter *input = table.find("AUdio AUXInput");
    ASSERT_NE(input, nullptr);
    // The text before the first <cr> is no choice, and the number and colon are cut off, with or
    // without a blank after them: "0: IN-8 (AUX)" and "1:MIC".
    EXPECT_EQ(input->choices, (QList<QByteArray>{"IN-8 (AUX)", "MIC"}));
    EXPECT_EQ(table.find("Listen")->mask, 0xff);
    EXPECT_EQ(table.find("AFTER"), nullptr);
}

TEST(SimParameterTable, EachModelKnowsItsOwnSettings)
{
    EXPECT_EQ(SimParameterTable::builtIn().parameters().size(), 99);
    SimModem modem;
    for (const auto &[letter, count] : {std::pair{'H', 99}, std::pair{'I', 81}, std::pair{'K', 81}, std::pair{'F', 81},
                                        std::pair{'Z', 81}}) {
        // The same modem changes its letter between rounds, so `knowsCommand` must go by the
        // current identity. H knows all 99 settings; each of the others lacks 18.
        modem.identity.modelLetter = letter;
        int known = 0;
        for (const SimParameter &parameter : modem.parameters().parameters())
            known += modem.knowsCommand(parameter.command) ? 1 : 0;
        EXPECT_EQ(known, count) << letter;
    }
}

} // namespace
} // namespace z7::sim
