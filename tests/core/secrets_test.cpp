/*
 * Holds that Bluetooth pass keys and AES keys stay out of text people get to read. A table of
 * texts goes through maskedSecrets directly, with the expected output written out in full. The
 * same kinds of text then go in through EventLog's add methods and are read back from lines(),
 * which shows that the log masks them without the caller's help. Last, aesKeyRefusal gets keys
 * that cannot be sent, and its answer must give the reason without quoting the key.
 */
#include "core/eventlog.h"
#include "core/secrets.h"

#include <gtest/gtest.h>

#include <string>

namespace z7 {
namespace {

struct MaskCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits or underscores.
    const char *name;
    QString in;
    QString out;
};

// GoogleTest finds this by the argument's namespace and prints the case's name on a failure;
// without it the struct would show as raw bytes.
void PrintTo(const MaskCase &c, std::ostream *out)
{
    *out << c.name;
}

class MaskedSecrets : public ::testing::TestWithParam<MaskCase>
{
};

TEST_P(MaskedSecrets, HideEveryKeyAndKeepTheRest)
{
    EXPECT_EQ(maskedSecrets(GetParam().in), GetParam().out);
}

// The value runs from its word to a quote or a line break, so " at 12:00" is hidden along with the
// 12 before it, and a printed [$0D] inside a key does not end it. In the echo case 12ab34 is
// masked a second time, where no key word precedes it. Texts that name a setting without a value
// come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskedSecrets,
    ::testing::Values(
        MaskCase{"SettingCommand", QStringLiteral("WRITE: BT PASSKEY 48151623"), QStringLiteral("WRITE: BT PASSKEY <masked>")},
        // The engine's error line: the command quoted, then the modem's answer echoing the value.
        MaskCase{"RefusedSettingWithItsEcho",
                 QStringLiteral("BAD ARGUMENT message response from modem!\r\rCMD send:'BT PASSKEY 12ab34'\r\r"
                                "CMD answ:'*** BAD ARGUMENT: 12ab34[$0D][$0A]cmd: '"),
                 QStringLiteral("BAD ARGUMENT message response from modem!\r\rCMD send:'BT PASSKEY <masked>'\r\r"
                                "CMD answ:'*** BAD ARGUMENT: <masked>[$0D][$0A]cmd: '")},
        MaskCase{"AnswerOfTheModem", QStringLiteral("Bluetooth passkey: 48151623\nnext line"),
                 QStringLiteral("Bluetooth passkey: <masked>\nnext line")},
        MaskCase{"ModemInfo", QStringLiteral("Serial number: KR33012345\n\rBluetooth key: 48151623"),
                 QStringLiteral("Serial number: KR33012345\n\rBluetooth key: <masked>")},
        MaskCase{"AesKeyInAnyCase", QStringLiteral("sent aeskey=00112233"), QStringLiteral("sent aeskey=<masked>")},
        MaskCase{"AesKeyWithAPrintedLineBreakInside", QStringLiteral("AESKEY 0011[$0D]2233"), QStringLiteral("AESKEY <masked>")},
        MaskCase{"ShortValueOnlyAfterItsWord", QStringLiteral("BT PASSKEY 12 at 12:00"), QStringLiteral("BT PASSKEY <masked>")},
        MaskCase{"CommandNamedWithoutAValue", QStringLiteral("line 4 (BT PASSKEY): a pass key is made of digits"),
                 QStringLiteral("line 4 (BT PASSKEY): a pass key is made of digits")},
        MaskCase{"CommandNamedInQuotes", QStringLiteral("the setting is spelt \"BT PASSKEY\""),
                 QStringLiteral("the setting is spelt \"BT PASSKEY\"")},
        MaskCase{"QueryWithoutAValue", QStringLiteral("CMD send:'BT PASSKEY'"), QStringLiteral("CMD send:'BT PASSKEY'")},
        MaskCase{"TheJobAndTheSettingByName", QStringLiteral("AES KEY: the pass key: refused"),
                 QStringLiteral("AES KEY: the pass key: refused")},
        MaskCase{"NothingToHide", QStringLiteral("IDENTIFY: KR-330 (bios 1.07 / firmware 2.16)"),
                 QStringLiteral("IDENTIFY: KR-330 (bios 1.07 / firmware 2.16)")}),
    [](const ::testing::TestParamInfo<MaskCase> &p) { return std::string(p.param.name); });

TEST(EventLogLines, NeverHoldAKey)
{
    EventLog log;
    log.addEventError(QStringLiteral("ERROR message response from modem!\r\rCMD send:'BT PASSKEY 48151623'"));
    log.addEventInfo(QStringLiteral("AES KEY: AESKEY 00112233"));
    // The carriage returns inside the error do not split it: two calls make two lines. The indexes
    // below rely on that, hence ASSERT.
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].endsWith(QStringLiteral("CMD send:'BT PASSKEY <masked>'")));
    EXPECT_TRUE(log.lines()[1].endsWith(QStringLiteral("AES KEY: AESKEY <masked>")));
    for (const QString &line : log.lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("48151623")));
        EXPECT_FALSE(line.contains(QStringLiteral("00112233")));
    }
}

TEST(AesKeyRefusal, RefusesAControlCharacterOrOneWithoutAByteAndNeverNamesTheKey)
{
    // An empty answer means the key may be sent; an empty key is accepted too.
    EXPECT_EQ(aesKeyRefusal(QStringLiteral("00112233445566778899AABBCCDDEEFF")), QString());
    EXPECT_EQ(aesKeyRefusal(QString()), QString());
    const QString innerCr = aesKeyRefusal(QStringLiteral("0011\r2233"));
    EXPECT_EQ(innerCr, QStringLiteral("The AES key holds a control character (code 13) at character 5 of 9, so nothing was "
                                      "sent: what follows it would reach the modem as a command of its own. Copy the key "
                                      "alone, on one line."));
    // These keys begin with 00, so a refusal containing 00 would be quoting the key. The literal
    // "\x1b" "11" is split because the hex escape would otherwise take in the digits after it.
    for (const QString &key : {QStringLiteral("00\n11"), QStringLiteral("00\x1b" "11"), QStringLiteral("0011\t"),
                               QString(QStringLiteral("00")).append(QChar(0)), QStringLiteral("00\u0085")}) {
        const QString refusal = aesKeyRefusal(key);
        EXPECT_TRUE(refusal.contains(QStringLiteral("a control character"))) << refusal.toStdString();
        EXPECT_FALSE(refusal.contains(QStringLiteral("00"))) << refusal.toStdString();
    }
    EXPECT_TRUE(aesKeyRefusal(QStringLiteral("00\u010D11")).contains(QStringLiteral("a character without an 8-bit code")));
}

} // namespace
} // namespace z7
