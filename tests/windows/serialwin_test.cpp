/*
 * Checks how line settings turn into a Windows device control block, how port names become device
 * paths, and how a port opens, fails and reopens. The control block cases run on plain data
 * without a port. The modem test talks to a real or mapped port and is skipped when the
 * environment names none.
 */
#include "link/comport.h"
#include "link/serialwin.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::waitFor;

// The flag bits of a device control block as one word, bit 0 first.
quint32 flagWord(const DCB &dcb)
{
    // fDtrControl and fRtsControl are two bits wide, so they fill bits 4-5 and 12-13 and the next
    // field starts two places up.
    return dcb.fBinary | dcb.fParity << 1 | dcb.fOutxCtsFlow << 2 | dcb.fOutxDsrFlow << 3 | dcb.fDtrControl << 4
           | dcb.fDsrSensitivity << 6 | dcb.fTXContinueOnXoff << 7 | dcb.fOutX << 8 | dcb.fInX << 9
           | dcb.fErrorChar << 10 | dcb.fNull << 11 | dcb.fRtsControl << 12 | dcb.fAbortOnError << 14;
}

// One row of the table: the settings that go in, and the flag word and XON/XOFF characters that
// must come out.
struct DcbCase
{
    LineSettings settings;
    quint32 flags;
    char xon;
    char xoff;
};

class SerialDcb : public ::testing::TestWithParam<DcbCase>
{
};

TEST_P(SerialDcb, LineSettingsBecomeTheControlBlock)
{
    // The starting block holds values that differ from zero, so the test can tell a field that was
    // carried over from one that was reset.
    DCB current{};
    current.DCBlength = sizeof current;
    current.fParity = 1;           // never kept
    current.fAbortOnError = 1;
    current.XonLim = 2048;         // kept
    current.EofChar = 26;
    const DcbCase &c = GetParam();
    const DCB dcb = dcbFor(current, c.settings);
    // Comparing the whole word also catches a flag that should have been cleared: fParity (bit 1)
    // and fAbortOnError (bit 14) are set above and absent from each expected value.
    EXPECT_EQ(flagWord(dcb), c.flags);
    EXPECT_EQ(dcb.BaudRate, c.settings.baud);
    EXPECT_EQ(dcb.ByteSize, c.settings.dataBits);
    EXPECT_EQ(dcb.Parity, static_cast<BYTE>(c.settings.parity));
    EXPECT_EQ(dcb.StopBits, static_cast<BYTE>(c.settings.stopBits));
    EXPECT_EQ(dcb.XonChar, c.xon);
    EXPECT_EQ(dcb.XoffChar, c.xoff);
    EXPECT_EQ(dcb.XonLim, 2048);
    EXPECT_EQ(dcb.EofChar, 26);
}

// 0x1011 is binary mode (bit 0), DTR on (bit 4) and RTS on (bit 12). Software handshake gives
// 0x0311: bits 8 and 9 switch XON/XOFF on both ways and RTS drops to 0. Hardware handshake gives
// 0x2015: bit 2 waits for CTS and the value 2 in bits 12-13 lets the driver steer RTS.
INSTANTIATE_TEST_SUITE_P(
    Handshakes, SerialDcb,
    ::testing::Values(
        DcbCase{{115200, 8, TParity::ptNONE, TStopBit::sbONE, THandshakeMode::hmOFF}, 0x1011, 0, 0},
        DcbCase{{9600, 7, TParity::ptEVEN, TStopBit::sbTWO, THandshakeMode::hmSOFT}, 0x0311, 0x11, 0x13},
        DcbCase{{57600, 8, TParity::ptSPACE, TStopBit::sbONE5, THandshakeMode::hmHARD}, 0x2015, 0, 0}));

TEST(SerialWin, PortsOpenAsDevices)
{
    EXPECT_EQ(windowsDevicePath(QStringLiteral("COM12")), QStringLiteral("\\\\.\\COM12"));
    EXPECT_EQ(windowsDevicePath(QStringLiteral("\\\\.\\COM3")), QStringLiteral("\\\\.\\COM3"));
}

TEST(SerialWin, AMissingPortIsRefusedWithTheSystemsReason)
{
    TComPort port;
    port.setPort(QStringLiteral("COM231"));
    try {
        port.open();
        FAIL() << "COM231 opened";
    } catch (const EComError &error) {
        const QString prefix = QStringLiteral("TCOMPORT : cannot open COM231\r");
        EXPECT_TRUE(error.message().startsWith(prefix)) << qPrintable(error.message());
        // Anything longer than the prefix counts as the reason, because the system's text depends
        // on its language.
        EXPECT_GT(error.message().size(), prefix.size()) << "no reason given";
    }
    EXPECT_FALSE(port.portOpen());
}

// The simulated modem on a serial port that the test run maps for Wine
// (Z7_TEST_SERIAL_PORT, for example COM2).
class SerialWinModem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the body can rely on a port
        // name.
        m_portName = qEnvironmentVariable("Z7_TEST_SERIAL_PORT");
        if (m_portName.isEmpty())
            GTEST_SKIP() << "Z7_TEST_SERIAL_PORT names no port with the simulated modem";
    }
    QString m_portName;
};

TEST_F(SerialWinModem, AnsweringModemIsHeardAndThePortClosesAndOpensAgain)
{
    TComPort port;
    port.setPort(m_portName);
    port.setBaud(115200);
    port.setReceiveMode(TReceiveMode::rmRAW);
    QByteArray received;
    QObject::connect(&port, &TComPort::received, [&received](const QByteArray &bytes) { received += bytes; });
    for (int round = 0; round < 2; ++round) {
        // Without this the second round would be satisfied by the prompt left over from the first.
        received.clear();
        ASSERT_NO_THROW(port.open());
        ASSERT_TRUE(port.portOpen());
        port.send(QByteArrayLiteral("\x1bVER\r"));
        // The answer may come in several pieces, so the prompt is looked for in all the bytes
        // gathered so far.
        EXPECT_TRUE(waitFor([&] { return received.contains("cmd: "); }, 10000))
            << "round " << round << ": " << received.toStdString();
        port.close();
        EXPECT_FALSE(port.portOpen());
    }
}

} // namespace
} // namespace z7
