/*
 * Talks to the modem simulator through raw Telnet and pseudo-terminal clients and compares what
 * comes back, in many places byte for byte. Each test gets a fresh simulator with its Telnet side
 * started, changes the identity, a setting or a fault knob directly on simulator.modem() where it
 * needs to, then sends command lines and reads until an expected ending arrives. ask() does this
 * for one command at a time; lines are sent by hand where a single CR or several commands in a row
 * matter. Both links reach the same modem state.
 */
#include "modemsim/modemsimulator.h"
#include "modemsim/transcript.h"
#include "params/description.h"
#include "rawpeers.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7::sim {
namespace {

using test::RawTelnet;

// The first prompt closes the answer, the second answers the empty line made by the second CR.
const QByteArray doublePrompt = "\r\ncmd: \r\ncmd: ";

class SimulatorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(simulator.startTelnet()); }

    // Sends a command as the command list does (ESC, text, CR, CR) and
    // returns the answer up to and including the double prompt.
    QByteArray ask(RawTelnet &client, const QByteArray &command)
    {
        // Discards what earlier commands left, so the returned bytes begin with this answer and
        // startsWith() can be used on them.
        client.take();
        client.send('\x1b' + command + "\r\r");
        return client.waitFor(doublePrompt);
    }

    ModemSimulator simulator;
};

TEST_F(SimulatorTest, NegotiatesTheTerminalType)
{
    RawTelnet client(simulator.telnetPort());
    ASSERT_TRUE(client.isConnected());
    // The negotiation goes on after the connection is made, so its result is waited for.
    EXPECT_TRUE(test::waitFor([&] { return simulator.telnet().terminalType() == "dumb"; }));
}

TEST_F(SimulatorTest, CommandFollowedBySecondCrGivesTheDoublePrompt)
{
    RawTelnet client(simulator.telnetPort());
    EXPECT_EQ(ask(client, "ADECoder All"), QByteArray("ADECoder All: ON") + doublePrompt);
    client.take();
    client.send("\x1bQ\r");
    EXPECT_EQ(client.waitFor("cmd: "), QByteArray("\r\ncmd: "));
}

TEST_F(SimulatorTest, RefusedCommandsCarryTheErrorTexts)
{
    RawTelnet client(simulator.telnetPort());
    // An unknown name gives ERROR, while a known setting with an unacceptable value gives BAD
    // ARGUMENT. Giving BT MAC a value is refused with ERROR too.
    EXPECT_TRUE(ask(client, "NOSUCH command").startsWith("*** ERROR: "));
    EXPECT_TRUE(ask(client, "ADECoder Delay 301").startsWith("*** BAD ARGUMENT"));
    EXPECT_TRUE(ask(client, "ADECoder All maybe").startsWith("*** BAD ARGUMENT"));
    EXPECT_TRUE(ask(client, "BT PASSKEY 12ab").startsWith("*** BAD ARGUMENT"));
    EXPECT_TRUE(ask(client, "BT MAC 1").startsWith("*** ERROR: "));
}

struct IdentityCase
{
    char letter;
    quint32 idWord;
};

void PrintTo(const IdentityCase &c, std::ostream *out)
{
    *out << c.letter;
}

class IdentityTest : public SimulatorTest, public ::testing::WithParamInterface<IdentityCase>
{
};

TEST_P(IdentityTest, IdentificationSequenceIsAnsweredInTheParsedForms)
{
    SimIdentity &id = simulator.modem().identity;
    id.modelLetter = GetParam().letter;
    id.idWord = GetParam().idWord;
    id.serialNumber = "SN0987654321";
    RawTelnet client(simulator.telnetPort());
    // Sent without waiting in between; the answers keep the order of the commands, so waiting for
    // the last one collects them all.
    client.send("AT\rAT&Q\r");
    for (const char *command : {"Q", "Q", "Q", "PT", "TERM 0", "ST 0", "VER ##", "SYS SERN", "BT PASSKEY"})
        client.send('\x1b' + QByteArray(command) + '\r');
    const QByteArray answer = client.waitFor("Bluetooth passkey: 48151623\r\ncmd: ");
    // The id word is sent XORed with the mask, as eight upper-case hex digits. number() drops
    // leading zeros, so a result of 0x2F would come out as 2f and is made 0000002F. The id word 0
    // yields the mask itself.
    const QByteArray record7 = QByteArray::number(GetParam().idWord ^ id.idMask, 16).rightJustified(8, '0').toUpper();
    EXPECT_TRUE(answer.contains("\r\ncmd: #0:" + QByteArray(1, GetParam().letter) + "#1:2.16#2:1.07#3:std#4:0#7:" + record7
                                + "\r\n"));
    EXPECT_TRUE(answer.contains("\r\nSerial number: SN0987654321\r\n"));
    EXPECT_TRUE(answer.contains("cmd: Bluetooth passkey: 48151623"));
}

INSTANTIATE_TEST_SUITE_P(Models, IdentityTest,
                         ::testing::Values(IdentityCase{'H', 0x0F}, IdentityCase{'I', 0x07}, IdentityCase{'K', 0xFFFFFFFF},
                                           IdentityCase{'F', 0}, IdentityCase{'Z', 8}));

TEST_F(SimulatorTest, EveryParameterOfTheModelReducesToItsValue)
{
    const QList<QByteArray> table = builtInDescriptionTable();
    const DescriptionIndex index(table);
    for (const auto &[letter, type, count] : {std::tuple{'H', 8, 99}, std::tuple{'I', 9, 81}, std::tuple{'K', 10, 81}}) {
        simulator.modem().identity.modelLetter = letter;
        RawTelnet client(simulator.telnetPort());
        const QList<QByteArray> commands = commandsForModem(table, static_cast<quint8>(type));
        // The fixed counts keep the loop from passing on an empty or shortened list.
        ASSERT_EQ(commands.size(), count);
        for (const QByteArray &command : commands) {
            const QByteArray answer = ask(client, command);
            ASSERT_FALSE(answer.contains("***")) << command.constData();
            const QByteArray value = extractAnswerValue(index, command, answer);
            const TParaData data = index.getParameterData(command);
            // The passkey is compared with the identity and an ordinary setting with the value the
            // modem holds; for a ptInf entry it is enough that a value could be extracted.
            if (command == "BT PASSKEY")
                EXPECT_EQ(value, simulator.modem().identity.passKey);
            else if (data.ptype == ptInf)
                EXPECT_FALSE(value.isEmpty()) << command.constData();
            else
                EXPECT_EQ(value, simulator.modem().value(command)) << command.constData();
        }
    }
}

TEST_F(SimulatorTest, SettingsAreCheckedStoredAndLostWithoutSap)
{
    RawTelnet client(simulator.telnetPort());
    // The answer to a setting shows the new value in the modem's own wording: r300, for instance,
    // comes back as ROBUST 300 baud.
    EXPECT_EQ(ask(client, "ADECoder Delay 120"), QByteArray("ADECoder Delay: 120 sec") + doublePrompt);
    EXPECT_EQ(ask(client, "Listen ON"), QByteArray("Listen: ON") + doublePrompt);
    EXPECT_EQ(ask(client, "OFFMessage \"Bye now\""), QByteArray("OFFMessage: >Bye now<") + doublePrompt);
    EXPECT_EQ(ask(client, "PACket Baud r300"), QByteArray("PACket Baud: ROBUST 300 baud") + doublePrompt);
    EXPECT_EQ(ask(client, "MYLevel 2"), QByteArray("MYLevel: 2 (Level-II If able to use)") + doublePrompt);
    // Without SAP the power cycle brings back 30, so the value has to be set again below before
    // SAP can keep it.
    simulator.modem().powerCycle();
    EXPECT_EQ(simulator.modem().value("ADECoder Delay"), QByteArray("30"));

    ask(client, "ADECoder Delay 120");
    ask(client, "SAP");
    simulator.modem().powerCycle();
    EXPECT_EQ(simulator.modem().value("ADECoder Delay"), QByteArray("120"));
}

TEST_F(SimulatorTest, SmallerModelsDoNotKnowTheKr330Parameters)
{
    simulator.modem().identity.modelLetter = 'I';
    RawTelnet client(simulator.telnetPort());
    EXPECT_TRUE(ask(client, "DISPlay Mode").startsWith("*** ERROR: "));
    EXPECT_TRUE(ask(client, "ANotch").startsWith("ANotch: OFF"));
}

TEST_F(SimulatorTest, AesKeyIsRecordedButNeverPrinted)
{
    RawTelnet client(simulator.telnetPort());
    // The literals are split after \x1b because a hex escape takes in all hex digits that follow:
    // joined to AESKEY it would swallow the A and the E.
    client.send("\x1b\r\x1b\r\x1b" "ST 0\r\x1b" "AESKEY 00112233445566778899AABBCCDDEEFF\r");
    const QByteArray answer = client.waitFor("AES key loaded.\r\ncmd: ");
    EXPECT_EQ(simulator.modem().aesKey(), QByteArray("00112233445566778899AABBCCDDEEFF"));
    EXPECT_FALSE(answer.contains("00112233"));
}

// The transcript holds each line the modem was told, from every link, as
// it came: a test reads from it what was set and stored. Secrets stay out.
TEST_F(SimulatorTest, TheTranscriptRecordsEveryCommandLineWithoutItsSecrets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("received.txt"));
    Transcript transcript;
    ASSERT_TRUE(transcript.open(file));
    QObject::connect(&simulator.modem(), &SimModem::commandReceived, &simulator,
            [&transcript](const QByteArray &line) { transcript.add(line); });
    ASSERT_TRUE(simulator.startPty());

    RawTelnet client(simulator.telnetPort());
    ask(client, "MYcall DL1ABC");
    // The control byte and the byte above 127 are recorded as \x and two digits, and so is the
    // backslash itself, which keeps a real one distinct from an escape.
    ask(client, "OFFMessage \"a\\b\x01\xe4\"");
    ask(client, "AESKEY 00112233445566778899AABBCCDDEEFF");
    // Masking must not depend on the spelling: lower case, no space or two spaces all end up as
    // the standard name with its value masked. The query two lines below carries no value and
    // stays as it is.
    ask(client, "aeskey00112233");
    ask(client, "bt  passkey 31415926");
    ask(client, "BT PASSKEY");
    test::RawSerial port(simulator.ptyPath());
    port.send("\x1bSAP\r");
    port.waitFor("stored");

    QFile read(file);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("MYcall DL1ABC\n"
                                         "OFFMessage \"a\\x5Cb\\x01\\xE4\"\n"
                                         "AESKEY <masked>\n"
                                         "AESKEY <masked>\n"
                                         "BT PASSKEY <masked>\n"
                                         "BT PASSKEY\n"
                                         "SAP\n"));
}

TEST_F(SimulatorTest, TheSerialSideSpeaksTheSameCommands)
{
    ASSERT_TRUE(simulator.startPty());
    test::RawSerial port(simulator.ptyPath());
    ASSERT_TRUE(port.isOpen());
    port.send("\x1bVER ##\r\r");
    EXPECT_TRUE(port.waitFor(doublePrompt).startsWith("#0:H#1:2.16"));
}

TEST_F(SimulatorTest, ClientsComeOneAfterAnother)
{
    {
        RawTelnet first(simulator.telnetPort());
        ASSERT_TRUE(first.isConnected());
        // The closing brace ends this client with half a command sent; the exact answer to the
        // second client shows that ADEC is not put before its line.
        first.send("\x1b" "ADEC");   // leaves mid-command
    }
    RawTelnet second(simulator.telnetPort());
    EXPECT_EQ(ask(second, "ANotch"), QByteArray("ANotch: OFF") + doublePrompt);
}

TEST_F(SimulatorTest, GarbageNeverWedgesTheModem)
{
    RawTelnet client(simulator.telnetPort());
    QByteArray garbage;
    // A fixed seed gives the same 20000 bytes on each run, so a failure can be repeated. The
    // unsigned product wraps by definition, and bits 16 to 23 are used because the low bits of
    // such a generator repeat quickly.
    quint32 seed = 7;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245U + 12345U;
        garbage.append(static_cast<char>(seed >> 16));
    }
    client.send(garbage);
    client.send("\x15\x1b\r");   // leaves any transfer mode the garbage may have started
    // The same session answers its next command (the garbage's own answers come before it).
    client.send("\x1b" "ANotch\r\r");
    EXPECT_TRUE(client.waitFor("ANotch: OFF" + doublePrompt).endsWith("ANotch: OFF" + doublePrompt));
}

// Fault knobs.

TEST_F(SimulatorTest, SilentCommandGetsNoAnswer)
{
    simulator.modem().faults.silentCommands = {"MYLevel"};
    RawTelnet client(simulator.telnetPort());
    // The next command's answer shows the silence without a wait: not even a prompt precedes it.
    client.send("\x1b" "MYLevel\r");
    client.send("\x1b" "ANotch\r");
    EXPECT_EQ(client.waitFor("ANotch: OFF\r\ncmd: "), QByteArray("ANotch: OFF\r\ncmd: "));
}

TEST_F(SimulatorTest, SinglePromptLeavesTheSecondCrUnanswered)
{
    simulator.modem().faults.singlePrompt = true;
    RawTelnet client(simulator.telnetPort());
    client.send("\x1b" "ANotch\r\r");
    // The second prompt does not come, so this wait runs its full 300 ms and returns what had
    // arrived.
    EXPECT_EQ(client.waitFor(doublePrompt, 300), QByteArray("ANotch: OFF\r\ncmd: "));
}

TEST_F(SimulatorTest, DropsTheLinkAfterTheGivenNumberOfCommands)
{
    simulator.modem().faults.dropAfterCommands = 2;
    RawTelnet client(simulator.telnetPort());
    ask(client, "ANotch");
    ask(client, "Listen");
    client.send("\x1b" "MYcall\r\r");
    EXPECT_TRUE(client.waitForDisconnect());
}

TEST_F(SimulatorTest, SlowAnswersKeepTheirOrder)
{
    simulator.modem().faults.answerDelayMs = 150;
    RawTelnet client(simulator.telnetPort());
    QElapsedTimer clock;
    clock.start();
    client.send("\x1b" "ANotch\r\x1bListen\r");
    const QByteArray answer = client.waitFor("Listen: OFF\r\ncmd: ");
    // A lower bound alone: a slow machine may take longer, but the answers may not come early.
    EXPECT_GE(clock.elapsed(), 150);
    EXPECT_EQ(answer, QByteArray("ANotch: OFF\r\ncmd: Listen: OFF\r\ncmd: "));
}

} // namespace
} // namespace z7::sim
