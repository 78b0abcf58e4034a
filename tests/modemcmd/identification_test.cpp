#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "support/linkparams.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

constexpr quint32 mask = defaultIdentificationMask;

QByteArray versionLine(const QByteArray &records)
{
    return "\r\ncmd: " + records + "\r\ncmd: ";
}

TEST(ParseIdentification, VersionRecordsFillTheModemRecord)
{
    TModemData data;
    const QByteArray word = QByteArray::number(0x0FU ^ mask, 16);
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
    quint8 type;
    char letter;
    const char *name;
    const char *extension;
};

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
    data.astrKvtTyp = "unknown";
    const LetterCase &c = GetParam();
    parseIdentification(versionLine(c.records), mask, data);
    EXPECT_EQ(data.bytKvtTyp, c.type);
    EXPECT_EQ(data.achrKvtTyp, c.letter);
    EXPECT_EQ(data.astrKvtTyp, QByteArray(c.name));
    EXPECT_EQ(data.astrFlashFileExt, QByteArray(c.extension));
}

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
    EXPECT_TRUE(data.astrKvtSerNr.isEmpty());
}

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
    IdentificationResult result = parseIdentification(versionLine("#0:I#x:oops#1:9.99"), mask, data);
    EXPECT_EQ(data.bytKvtTyp, 9);
    EXPECT_NE(data.astrKvtFirmVer, QByteArray("9.99"));
    EXPECT_FALSE(result.error.isEmpty());

    TModemData other;
    result = parseIdentification(versionLine("#0:K#1"), mask, other);
    EXPECT_EQ(other.bytKvtTyp, 10);
    EXPECT_TRUE(result.error.isEmpty());   // a record without ":" simply ends the parse
}

// Against the simulated modem, over TCP and over the pseudo-terminal.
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

std::string modelTestName(const ::testing::TestParamInfo<std::tuple<test::LinkKind, ModelCase>> &param)
{
    return std::string(test::linkName(std::get<0>(param.param))) + "_" + std::get<1>(param.param).letter;
}

class IdentifyModemTest : public ::testing::TestWithParam<std::tuple<test::LinkKind, ModelCase>>
{
protected:
    test::SimLink sim{std::get<0>(GetParam())};
    ModemIdentifier identifier{sim.link, sim.log, mask};
};

TEST_P(IdentifyModemTest, FillsTheModemRecord)
{
    const ModelCase &model = std::get<1>(GetParam());
    sim::SimIdentity &id = sim.simulator.modem().identity;
    id.modelLetter = model.letter;
    id.idWord = model.idWord;
    QSignalSpy aes(&identifier, &ModemIdentifier::aesKeyItemVisibilityChanged);
    EXPECT_EQ(identifier.modemDetected(), model.type != 0);
    const TModemData &data = sim.link.ModemData;
    EXPECT_EQ(data.bytKvtTyp, model.type);
    EXPECT_EQ(data.achrKvtTyp, model.letter);
    EXPECT_EQ(data.astrKvtTyp, QByteArray(model.name));
    EXPECT_EQ(data.astrKvtFirmVer, id.firmware);
    EXPECT_EQ(data.astrKvtBiosVer, id.bios);
    EXPECT_EQ(data.astrKvtFirmAttr, id.attribute);
    EXPECT_EQ(data.astrKvtSerNr, id.serialNumber);
    EXPECT_EQ(data.astrBtKey, id.passKey);
    EXPECT_EQ(data.carId, model.idWord);
    ASSERT_FALSE(aes.isEmpty());
    EXPECT_EQ(aes.last().at(0).toBool(), (model.idWord & 8) != 0);
    EXPECT_TRUE(sim.terminal.isEmpty());   // the answers were collected, not shown
    EXPECT_TRUE(sim.messages().last().startsWith(model.type != 0 ? QStringLiteral("0IDENTIFY: ") + QLatin1String(model.name)
                                                                 : QStringLiteral("0IDENTIFY: no known modem")));
}

INSTANTIATE_TEST_SUITE_P(
    Models, IdentifyModemTest,
    ::testing::Combine(::testing::Values(test::LinkKind::Lan, test::LinkKind::Serial),
                       ::testing::Values(ModelCase{'H', 8, "KR-330", 0x0F}, ModelCase{'I', 9, "KR-320", 0x07},
                                         ModelCase{'K', 10, "KR-310", 0x08}, ModelCase{'F', 6, "KVT-M6", 0},
                                         ModelCase{'Q', 0, "unknown", 0x08})),
    modelTestName);

TEST(ModemDetected, FailsWhenNoLinkOpens)
{
    test::SimLink sim;
    sim.link.setLanPort(1);   // nothing listens there
    ModemIdentifier identifier(sim.link, sim.log, mask);
    EXPECT_FALSE(identifier.modemDetected());
    EXPECT_FALSE(sim.link.isModemOpen());
}

TEST(ModemDetected, PeerThatLeftIsNotDetectedAndTheNextGateConnectsAgain)
{
    test::SimLink sim;
    ModemIdentifier identifier(sim.link, sim.log, mask);
    ASSERT_TRUE(identifier.modemDetected());
    sim.simulator.telnet().disconnectClient();   // the link still looks open here
    EXPECT_FALSE(identifier.modemDetected());
    EXPECT_FALSE(sim.link.isModemOpen());
    EXPECT_TRUE(identifier.modemDetected());
    EXPECT_TRUE(sim.link.isModemOpen());
}

TEST(ModemInfoText, UnidentifiedModemShowsUnknown)
{
    test::SimLink sim;
    sim.simulator.modem().identity.modelLetter = 'Q';
    sim.simulator.modem().identity.serialNumber.clear();
    sim.simulator.modem().identity.passKey.clear();
    sim.simulator.modem().faults.silentCommands = {"VER ##", "SYS SERN", "BT PASSKEY"};
    ModemIdentifier identifier(sim.link, sim.log, mask);
    EXPECT_FALSE(identifier.modemDetected());
    EXPECT_EQ(identifier.modemInfoText(),
              QStringLiteral("unknown found (bios:unknown / firmware:unknown)\n\rSerial number: \n\rBluetooth key: "));
}

} // namespace
} // namespace z7
