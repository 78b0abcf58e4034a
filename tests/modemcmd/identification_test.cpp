/*
 * Tests how a modem is identified, from parsing its answers up to the gate job that asks for them.
 * The first tests hand literal answer text to parseIdentification and look at the TModemData it
 * fills. The next ones run the whole detection against a simulated modem, on a hand-driven clock
 * or over a socket, after setting the identity the simulator reports. The last group scripts the
 * peer's answers, so that pacing, slowness, silence, a lost link, a flood and a busy modem can be
 * checked in clock milliseconds; there the gate's finished signal puts the outcome into
 * `detected`.
 */
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "support/jobs.h"
#include "support/linkparams.h"
#include "support/scriptedpeerlink.h"
#include "support/simmodemonclock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

constexpr quint32 mask = defaultIdentificationMask;

// Puts the records between two prompts, so a parse has to find them after the first "cmd: " and
// stop at the line end before the second.
QByteArray versionLine(const QByteArray &records)
{
    return "\r\ncmd: " + records + "\r\ncmd: ";
}

TEST(ParseIdentification, VersionRecordsFillTheModemRecord)
{
    TModemData data;
    // The id word travels XORed with the mask as hexadecimal text. Masking 0x0F here and parsing
    // with the same mask must give 0x0F back.
    const QByteArray word = QByteArray::number(0x0FU ^ mask, 16);
    // Also covers the tolerant side of the grammar: the blanks around 2.16 are dropped, record 5
    // fills nothing checked here and does not stop the parse before record 7, and "tail" ends the
    // hexadecimal word because 't' is no hexadecimal digit.
    parseIdentification(versionLine("#0:H#1: 2.16 #2:1.07#3:std#5:x#7:" + word + "tail"), mask, data);
    EXPECT_EQ(data.bytKvtTyp, 8);
    EXPECT_EQ(data.achrKvtTyp, 'H');
    EXPECT_EQ(data.astrKvtTyp, QByteArray("KR-330"));
    EXPECT_EQ(data.astrFlashFileExt, QByteArray(".kr3"));
    EXPECT_EQ(data.astrKvtFirmVer, QByteArray("2.16"));
    EXPECT_EQ(data.astrKvtBiosVer, QByteArray("1.07"));
    EXPECT_EQ(data.astrKvtFirmAttr, QByteArray("std"));
    EXPECT_EQ(data.carId, 0x0FU);
}

struct LetterCase
{
    const char *records;
    // 0 stands for a letter that belongs to no known model.
    quint8 type;
    char letter;
    const char *name;
    const char *extension;
};

// GoogleTest finds this by the argument's namespace, so it has to stay in the same namespace as
// LetterCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LetterCase &c, std::ostream *out)
{
    *out << c.records;
}

class ModelLetterTest : public ::testing::TestWithParam<LetterCase>
{
};

TEST_P(ModelLetterTest, LetterGivesTypeNameAndExtension)
{
    TModemData data;
    // Unknown letters are expected to leave this name in the record. In "#0:H#0:X" the KR-330 of
    // the first record must not survive either.
    data.astrKvtTyp = "unknown";
    const LetterCase &c = GetParam();
    parseIdentification(versionLine(c.records), mask, data);
    EXPECT_EQ(data.bytKvtTyp, c.type);
    EXPECT_EQ(data.achrKvtTyp, c.letter);
    EXPECT_EQ(data.astrKvtTyp, QByteArray(c.name));
    EXPECT_EQ(data.astrFlashFileExt, QByteArray(c.extension));
}

// The letter is taken in either case and stored as a capital. "HX" keeps its first letter but is
// no model, because the record must hold the letter alone.
INSTANTIATE_TEST_SUITE_P(Letters, ModelLetterTest,
                         ::testing::Values(LetterCase{"#0:H", 8, 'H', "KR-330", ".kr3"},
                                           LetterCase{"#0:h", 8, 'H', "KR-330", ".kr3"},
                                           LetterCase{"#0:I", 9, 'I', "KR-320", ".kr3"},
                                           LetterCase{"#0:K", 10, 'K', "KR-310", ".kr3"},
                                           LetterCase{"#0:T", 12, 'T', "KVT-M8", ".km4"},
                                           LetterCase{"#0:Z", 0, 'Z', "unknown", ""},
                                           LetterCase{"#0:HX", 0, 'H', "unknown", ""},
                                           // a later model record replaces an earlier one whole
                                           LetterCase{"#0:H#0:X", 0, 'X', "unknown", ""},
                                           LetterCase{"#0:T#0:I", 9, 'I', "KR-320", ".kr3"}));

// One record is parsed into again and again, so each step also shows that nothing of the previous
// answer is left over. KR33012345 gives the key 33012345 without its letters, 123456 is used
// whole, and a passkey line wins over both.
TEST(ParseIdentification, PassKeyFallsBackToTheSerialNumber)
{
    TModemData data;
    parseIdentification("Serial number: KR33012345\r\ncmd: ", mask, data);
    EXPECT_EQ(data.astrKvtSerNr, QByteArray("KR33012345"));
    EXPECT_EQ(data.astrBtKey, QByteArray("33012345"));
    parseIdentification("Serial number: 123456\r\n", mask, data);
    EXPECT_EQ(data.astrBtKey, QByteArray("123456"));
    parseIdentification("Serial number: 123456\r\ncmd: Bluetooth passkey: 4711\r\n", mask, data);
    EXPECT_EQ(data.astrBtKey, QByteArray("4711"));
    parseIdentification("Bluetooth passkey: 0815 \r\n", mask, data);
    EXPECT_EQ(data.astrBtKey, QByteArray("0815"));
    // The last answer had no serial number line, so the 123456 of the parse before must be gone.
    EXPECT_TRUE(data.astrKvtSerNr.isEmpty());
}

// None of G to N is a hexadecimal digit. The id must then be a plain 0, not a zero run through the
// mask, which would give the mask itself. The model record before it still counts.
TEST(ParseIdentification, WordThatIsNotHexadecimalLeavesTheIdZero)
{
    TModemData data;
    parseIdentification(versionLine("#0:H#7:GHIJKLMN"), mask, data);
    EXPECT_EQ(data.carId, 0U);
    EXPECT_EQ(data.bytKvtTyp, 8);
}

TEST(ParseIdentification, MalformedRecordsStopTheParseAndKeepWhatCameBefore)
{
    TModemData data;
    // "x" is no record number: the parse reports an error there and never reaches the firmware
    // 9.99 behind it, while type 9 from "#0:I" stays.
    IdentificationResult result = parseIdentification(versionLine("#0:I#x:oops#1:9.99"), mask, data);
    EXPECT_EQ(data.bytKvtTyp, 9);
    EXPECT_NE(data.astrKvtFirmVer, QByteArray("9.99"));
    EXPECT_FALSE(result.error.isEmpty());

    TModemData other;
    // The closing prompt contains a ":" of its own, which must not be taken for the one that "#1"
    // lacks.
    result = parseIdentification(versionLine("#0:K#1"), mask, other);
    EXPECT_EQ(other.bytKvtTyp, 10);
    EXPECT_TRUE(result.error.isEmpty());   // a record without ":" simply ends the parse
}

// Against the simulated modem on the hand-driven clock, on both links.
struct ModelCase
{
    char letter;
    quint8 type;
    const char *name;
    quint32 idWord;
};

void PrintTo(const ModelCase &c, std::ostream *out)
{
    *out << c.letter;
}

// Builds the test name from link and letter. GoogleTest requires these names to be unique within
// the suite and free of blanks and punctuation, so two models in the list below must not share a
// letter.
std::string modelTestName(const ::testing::TestParamInfo<std::tuple<test::LinkKind, ModelCase>> &param)
{
    return std::string(test::linkName(std::get<0>(param.param))) + "_" + std::get<1>(param.param).letter;
}

class IdentifyModemOnClockTest : public ::testing::TestWithParam<std::tuple<test::LinkKind, ModelCase>>
{
protected:
    // GetParam() can be used here because the parameter is set before the fixture is constructed.
    // `sim` must stay declared ahead of `identifier`, which refers into it.
    test::SimModemOnClock sim{std::get<0>(GetParam())};
    ModemIdentifier &identifier = sim.modem.identifier();
};

TEST_P(IdentifyModemOnClockTest, FillsTheModemRecord)
{
    const ModelCase &model = std::get<1>(GetParam());
    // A reference into the simulator: the identity has to be changed before the detection asks for
    // it.
    sim::SimIdentity &id = sim.simulated().identity;
    id.modelLetter = model.letter;
    id.idWord = model.idWord;
    QSignalSpy aes(&identifier, &ModemIdentifier::aesKeyItemVisibilityChanged);
    // Model 'Q' makes the detection fail, yet the checks below still expect its firmware, serial
    // number, key and id word in the record.
    EXPECT_EQ(test::detectModem(sim.modem, sim), model.type != 0);
    const TModemData &data = sim.modem.record();
    EXPECT_EQ(data.bytKvtTyp, model.type);
    EXPECT_EQ(data.achrKvtTyp, model.letter);
    EXPECT_EQ(data.astrKvtTyp, QByteArray(model.name));
    EXPECT_EQ(data.astrKvtFirmVer, id.firmware);
    EXPECT_EQ(data.astrKvtBiosVer, id.bios);
    EXPECT_EQ(data.astrKvtFirmAttr, id.attribute);
    EXPECT_EQ(data.astrKvtSerNr, id.serialNumber);
    EXPECT_EQ(data.astrBtKey, id.passKey);
    EXPECT_EQ(data.carId, model.idWord);
    // Has to stop the test here, since last() on an empty spy is not allowed.
    ASSERT_FALSE(aes.isEmpty());
    // Bit 3 of the id word decides: 0x0F and 0x08 show the AES key item, 0x07 and 0 hide it.
    EXPECT_EQ(aes.last().at(0).toBool(), (model.idWord & 8) != 0);
    EXPECT_TRUE(sim.terminal.isEmpty());   // the answers were collected, not shown
    EXPECT_TRUE(sim.messages().last().startsWith(model.type != 0 ? QStringLiteral("0IDENTIFY: ") + QLatin1String(model.name)
                                                                 : QStringLiteral("0IDENTIFY: no known modem")));
}

// Two links times five models give ten tests.
INSTANTIATE_TEST_SUITE_P(
    Models, IdentifyModemOnClockTest,
    ::testing::Combine(::testing::Values(test::LinkKind::Lan, test::LinkKind::Serial),
                       ::testing::Values(ModelCase{'H', 8, "KR-330", 0x0F}, ModelCase{'I', 9, "KR-320", 0x07},
                                         ModelCase{'K', 10, "KR-310", 0x08}, ModelCase{'F', 6, "KVT-M6", 0},
                                         ModelCase{'Q', 0, "unknown", 0x08})),
    modelTestName);

TEST(ModemDetected, FailsWhenNoLinkOpens)
{
    test::SimModemOnSocket sim;
    sim.link.setLanPort(1);   // nothing listens there
    EXPECT_EQ(test::detectModem(sim.modem), false);
    EXPECT_FALSE(sim.link.isModemOpen());
}

TEST(ModemDetected, APeerThatLeftIsConnectedAgainByTheNextGate)
{
    test::SimModemOnSocket sim;
    ASSERT_EQ(test::detectModem(sim.modem), true);
    sim.simulator.telnet().disconnectClient();
    // The disconnect reaches the link through the event loop. Without this wait the second
    // detection could still start on the old connection.
    ASSERT_TRUE(test::waitFor([&] { return !sim.link.isModemOpen(); }));
    EXPECT_EQ(test::detectModem(sim.modem), true);
    EXPECT_TRUE(sim.link.isModemOpen());
}

TEST(ModemInfoTextOnClock, UnidentifiedModemShowsUnknown)
{
    test::SimModemOnClock sim;
    sim.simulated().identity.modelLetter = 'Q';
    sim.simulated().identity.serialNumber.clear();
    sim.simulated().identity.passKey.clear();
    // With the three queries silenced, the info text has to come from the defaults: "unknown" for
    // model, BIOS and firmware, nothing for serial number and key.
    sim.simulated().faults.silentCommands = {"VER ##", "SYS SERN", "BT PASSKEY"};
    ModemIdentifier &identifier = sim.modem.identifier();
    EXPECT_EQ(test::detectModem(sim.modem, sim), false);
    EXPECT_EQ(identifier.modemInfoText(),
              QStringLiteral("unknown found (bios:unknown / firmware:unknown)\n\rSerial number: \n\rBluetooth key: "));
}

// The identification on a scripted modem and a hand-driven clock.
class IdentificationTicksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A refused request also ends with a result, of cause Busy. It is left out so that
        // `detected` tells of gates that really ran.
        QObject::connect(&net.modem.gate(), &GateJob::finished, [this](const JobResult &result) {
            if (result.cause != JobCause::Busy)
                detected = result.isDone();
        });
    }

    // Starts the gate as a job; the answer lands in `detected`.
    void startGate() { ASSERT_TRUE(net.modem.gate().check(QStringLiteral("TEST"))); }
    // Returns whether the gate ended within the limit, not whether it found a modem; that is in
    // `detected`. A failed assertion in startGate() leaves that helper alone, so the wait below
    // still runs.
    bool runGate(test::ClockMs limit = test::ClockMs{20000})
    {
        startGate();
        return net.runUntil([this] { return detected.has_value(); }, limit);
    }

    test::ScriptedPeerLink net;
    // Empty until a gate has ended. It must be reset before a second run, or the wait would return
    // at once with the old outcome.
    std::optional<bool> detected;
};

TEST_F(IdentificationTicksTest, SendsTheSequenceOnItsPacingAndEndsOnceAllIsAnswered)
{
    ASSERT_TRUE(runGate());
    EXPECT_EQ(detected, true);
    // Eleven lines in all. The literal is split before "BT" because B is a hexadecimal digit and
    // would otherwise be read as part of the \x1b escape; S, Q, P, T and V need no split.
    EXPECT_EQ(net.written(), QByteArray("AT\rAT&Q\r\x1bQ\r\x1bQ\r\x1bQ\r\x1bPT\r\x1bTERM 0\r\x1bST 0\r\x1bVER ##\r"
                                        "\x1bSYS SERN\r\x1b" "BT PASSKEY\r"));
    EXPECT_EQ(net.modem.record().astrKvtTyp, QByteArray("KR-330"));
    EXPECT_EQ(net.modem.record().astrKvtSerNr, QByteArray("KR33012345"));
    EXPECT_EQ(net.modem.record().astrBtKey, QByteArray("48151623"));
    // The frames go out 100 ms apart; the modem answers at once, so the
    // identification ends soon after the last frame, not after a fixed wait.
    EXPECT_LE(net.clock.nowMs(), 8 * 100 + 60);
    EXPECT_FALSE(net.link.conversation().isBusy());
    EXPECT_TRUE(net.terminal.isEmpty());
}

class SlowModemIdentificationTest : public IdentificationTicksTest, public ::testing::WithParamInterface<int>
{
};

// A modem that handles one line after the other, each taking its time:
// the identification waits for all of it, and nothing is left due after it.
TEST_P(SlowModemIdentificationTest, WaitsForEveryAnswer)
{
    // Both delays must be set before the gate starts sending.
    net.scripted.answerTimeMs = GetParam();
    net.scripted.latencyMs = 60;
    ASSERT_TRUE(runGate());
    EXPECT_EQ(detected, true);
    EXPECT_EQ(net.modem.record().astrKvtSerNr, QByteArray("KR33012345"));
    EXPECT_EQ(net.modem.record().astrBtKey, QByteArray("48151623"));
    EXPECT_EQ(net.link.answersDue(), 0);
    // The modem works through eleven lines in turn, so at 250 ms each the end cannot come before
    // 2750 ms, long after the last command went out.
    EXPECT_GE(net.clock.nowMs(), 11 * GetParam());
}

INSTANTIATE_TEST_SUITE_P(AnswerTimes, SlowModemIdentificationTest, ::testing::Values(100, 150, 250));

TEST_F(IdentificationTicksTest, ASilentModemIsNotDetectedWithinTheBound)
{
    // An empty optional means that the modem gives no answer to the line.
    net.scripted.answer = [](const QByteArray &) { return std::nullopt; };
    ASSERT_TRUE(runGate());
    EXPECT_EQ(detected, false);
    // 800 ms of pacing, 250 ms, the 3000 ms timeout after the last command and 50 ms of slack:
    // 4100 ms at most.
    EXPECT_LE(net.clock.nowMs(), 8 * 100 + 250 + ModemIdentifier::answerTimeoutMs + 50);
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1IDENTIFY: 11 answers of the modem had not come 3000 ms after the last command")))
        << net.messages().join(u'|').toStdString();
    EXPECT_TRUE(net.messages().last().startsWith(QStringLiteral("0IDENTIFY: no known modem answered")));
}

TEST_F(IdentificationTicksTest, ALinkLostMidwayEndsTheGateWithoutAModem)
{
    startGate();
    // At 250 ms the sequence, paced at 100 ms, is still being sent, so the link breaks between two
    // frames.
    net.advance(250);
    net.peer->drop();
    // 1000 ms is shorter than the answer timeout, so the gate has to end on the loss itself and
    // not by waiting for answers.
    ASSERT_TRUE(net.runUntil([this] { return detected.has_value(); }, test::ClockMs{1000}));
    EXPECT_EQ(detected, false);
    EXPECT_FALSE(net.link.conversation().isBusy());
}

TEST_F(IdentificationTicksTest, AFloodEndsTheGateAndTheNextModemIsIdentified)
{
    net.scripted.answer = [](const QByteArray &) { return std::nullopt; };
    startGate();
    net.advance(50);
    // 50 MiB without a single prompt. The 4 MiB limit is passed with the fifth block, and the rest
    // arrives after that.
    for (int i = 0; i < 50; ++i)
        net.peer->deliver(QByteArray(1024 * 1024, 'x'));
    ASSERT_TRUE(net.runUntil([this] { return detected.has_value(); }, test::ClockMs{1000}));
    EXPECT_EQ(detected, false);
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1IDENTIFY: the modem sent more than 4 MiB without a prompt")));

    net.scripted.answer = test::ScriptedModem::standardAnswer;
    detected.reset();
    net.advance(ModemLink::staleAnswerMs);   // what the flood left due is forgotten
    ASSERT_TRUE(runGate());
    EXPECT_EQ(detected, true);
}

TEST_F(IdentificationTicksTest, TheGateIsRefusedWhileAnotherJobHoldsTheModem)
{
    ASSERT_TRUE(net.connect());
    ModemSession *other = net.link.beginSession(QStringLiteral("READ PARAMETERS"));
    EXPECT_FALSE(net.modem.gate().check(QStringLiteral("TEST")));
    // The refusal was reported with cause Busy, which SetUp() filters out.
    EXPECT_FALSE(detected.has_value());
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")),
              QStringList{QStringLiteral("The modem is busy (READ PARAMETERS).\n\rPlease try again when it has finished.")});
    // The automatic identification takes another path than check(): it is refused as well, and
    // leaves a message in place of bytes on the link.
    emit net.link.connectAttempted();   // what "con modem" starts once it connected
    EXPECT_TRUE(net.written().isEmpty());
    EXPECT_EQ(net.messages().last(), QStringLiteral("1IDENTIFY: not started, the modem is busy (READ PARAMETERS)"));
    other->end();
}

} // namespace
} // namespace z7
