/*
 * Drives a serial port through a pseudo terminal: what a test writes on the master side has to
 * come out of the received signal, and what the port sends has to be read back there. Received
 * data arrives by signal, so a test installs its QSignalSpy before it acts and then waits with
 * test::waitFor. Opening and closing at awkward moments use the same fixture, once with a scripted
 * backend in place of the terminal. The remaining tests need no device: they call the parsing and
 * naming helpers and the functions that turn line settings into termios flags and modem lines.
 */
#include "link/comport.h"
#include "link/serialposix.h"
#include "ptypair.h"
#include "refuseddevice.h"
#include "support/testutil.h"

#include <QSignalSpy>
#include <QSemaphore>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class ComPortTest : public ::testing::Test
{
protected:
    // Sets the port up before it opens it. Tests that need another mode, another backend or a bad
    // path do these steps themselves.
    void openRaw()
    {
        port.setPort(pty.slavePath());
        port.setBaud(115200);
        port.setReceiveMode(TReceiveMode::rmRAW);
        port.open();
        // Released after open, so that the slave side has a holder throughout.
        pty.closeSlave();
    }
    test::PtyPair pty;
    TComPort port;
};

TEST_F(ComPortTest, RawModeDeliversChunksAsReceived)
{
    openRaw();
    QSignalSpy received(&port, &TComPort::received);
    // The length is given because the text holds a NUL, at which a plain C string would end: 1B FF
    // 00 4F 4B are five bytes.
    pty.write(QByteArray("\x1b\xff\x00OK", 5));
    ASSERT_TRUE(test::waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray("\x1b\xff\x00OK", 5));
}

TEST_F(ComPortTest, SendsBytesUnchanged)
{
    openRaw();
    // Counts calls, not bytes: four bytes from send and two from sendByteBuf make two signals.
    QSignalSpy transmitted(&port, &TComPort::transmitted);
    port.send(QByteArray("\x1bQ\r\xff", 4));
    EXPECT_EQ(pty.read(4), QByteArray("\x1bQ\r\xff", 4));
    EXPECT_EQ(port.sendByteBuf("AB", 2), 2U);
    EXPECT_EQ(pty.read(2), QByteArray("AB"));
    EXPECT_EQ(transmitted.count(), 2);
}

// No terminator is set, so the port splits at its default, CR LF. One event hands over one line
// and leaves the rest buffered: AB goes out at once, CD waits for the event that E causes, and E
// waits in turn until F and CR LF complete it.
TEST_F(ComPortTest, TerminatorModeDeliversOneLinePerReceiveEvent)
{
    port.setPort(pty.slavePath());
    port.setReceiveMode(TReceiveMode::rmTERM);
    port.open();
    QSignalSpy received(&port, &TComPort::received);
    pty.write("AB\r\nCD\r\n");
    ASSERT_TRUE(test::waitFor([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray("AB\r\n"));
    pty.write("E");   // the next receive event brings the waiting line
    ASSERT_TRUE(test::waitFor([&] { return received.count() >= 2; }));
    EXPECT_EQ(received.at(1).at(0).toByteArray(), QByteArray("CD\r\n"));
    pty.write("F\r\n");   // a marker: the line after it comes next, nothing came between
    ASSERT_TRUE(test::waitFor([&] { return received.count() >= 3; }));
    EXPECT_EQ(received.at(2).at(0).toByteArray(), QByteArray("EF\r\n"));
    EXPECT_EQ(received.count(), 3);
}

// A closed port does not throw on sending. The loss shows in the 0 that sendByteBuf returns, while
// transmitted is still emitted once for each call.
TEST_F(ComPortTest, SendingWhileClosedWritesNothingButReportsTx)
{
    QSignalSpy transmitted(&port, &TComPort::transmitted);
    port.send("x");
    EXPECT_EQ(port.sendByteBuf("x", 1), 0U);
    EXPECT_EQ(transmitted.count(), 2);
}

TEST_F(ComPortTest, OpenFailureNamesThePortAndTheSystemReason)
{
    port.setPort(QStringLiteral("/dev/z7-no-such-port"));
    try {
        port.open();
        // FAIL returns from the test and throws nothing, so the handler below sees just what open
        // threw.
        FAIL() << "opened a missing port";
    } catch (const EComError &error) {
        // The carriage return parts the port's own line from the text of the system error.
        EXPECT_EQ(error.message(), QStringLiteral("TCOMPORT : cannot open /dev/z7-no-such-port\rNo such file or directory"));
    }
    EXPECT_FALSE(port.portOpen());
}

TEST_F(ComPortTest, OpenRefusedByTheSystemNamesTheDialoutGroup)
{
    const test::RefusedDevice device;
    // Whether a path is refused depends on the user running the tests; without one there is
    // nothing to check, so the test is skipped.
    if (device.path().isEmpty())
        GTEST_SKIP() << "no path that this user is refused";
    port.setPort(device.path());
    try {
        port.open();
        FAIL() << "opened a refused device";
    } catch (const EComError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("TCOMPORT : cannot open ") + device.path()
                                       + QStringLiteral("\rPermission denied (") + dialoutHint + u')');
    }
    EXPECT_FALSE(port.portOpen());
}

TEST_F(ComPortTest, OpenAndCloseTwiceChangeNothing)
{
    // Both spies are in place before the first close, so a signal from closing a port that was not
    // open would be counted too.
    QSignalSpy opened(&port, &TComPort::portOpened);
    QSignalSpy closed(&port, &TComPort::portClosed);
    port.close();
    openRaw();
    // The port is open already: this call must neither throw nor emit portOpened again.
    port.open();
    port.close();
    port.close();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(closed.count(), 1);
}

// A device that reports received bytes once, says so on a latch, and then
// waits until it is woken.
class LatchedDevice : public SerialBackend
{
public:
    // The semaphore is borrowed, not owned, and has to live until the reader has made its last
    // wait.
    explicit LatchedDevice(QSemaphore &handingOver)
        : m_handingOver(handingOver)
    {
    }
    bool open(const QString &) override { return true; }
    QString errorString() const override { return {}; }
    void configure(const LineSettings &) override {}
    void clear() override {}
    void close() override {}
    qint64 write(const QByteArray &bytes) override { return bytes.size(); }
    // If the reported event were delivered after close, these four bytes would turn up in the
    // received signal and give it away.
    std::optional<QByteArray> readAll() override { return QByteArray("late"); }
    qint64 bytesAvailable() const override { return 4; }
    void setDtr(bool) override {}
    void setRts(bool) override {}
    bool lineState(quint32) const override { return false; }
    // Runs on the port's reader thread. The first call releases the latch before it returns, so
    // the test goes on while the event is still on its way; later calls block until wake.
    WaitResult waitForEvent() override
    {
        if (!m_reported.exchange(true)) {
            m_handingOver.release();
            return {WaitResult::Kind::Events, SerialEvent::rxChar, 0, {}};
        }
        // A semaphore keeps count, so a wake that comes before this wait is not lost: acquire then
        // returns at once.
        m_woken.acquire();
        return {};
    }
    void wake() override { m_woken.release(); }

private:
    QSemaphore &m_handingOver;
    QSemaphore m_woken;
    std::atomic<bool> m_reported = false;
};

// tryAcquire blocks this thread without running its event loop, so the reader's hand-over cannot
// be served before close is called. A close that just waited for the reader would hang here, each
// side waiting for the other.
TEST_F(ComPortTest, CloseWhileTheReaderWaitsForItsHandOver)
{
    QSemaphore handingOver;
    port.setBackendFactory([&handingOver] { return std::make_unique<LatchedDevice>(handingOver); });
    port.setReceiveMode(TReceiveMode::rmRAW);
    QSignalSpy received(&port, &TComPort::received);
    port.open();
    ASSERT_TRUE(handingOver.tryAcquire(1, 5000));   // the reader now hands its event over to this thread
    port.close();
    EXPECT_FALSE(port.portOpen());
    // Runs whatever was queued for this thread; without it, a late delivery would go unnoticed by
    // the check below.
    QCoreApplication::processEvents();   // the reader has ended: nothing is left to arrive
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(ComPortTest, CloseFromInsideTheReceiveHandler)
{
    openRaw();
    QSignalSpy closed(&port, &TComPort::portClosed);
    // Sender and receiver live on this thread, so the slot runs directly, inside the emission of
    // received, and close is called while the port is still delivering.
    QObject::connect(&port, &TComPort::received, &port, [this] { port.close(); });
    pty.write("bye");
    ASSERT_TRUE(test::waitFor([&] { return closed.count() == 1; }));
    pty.write("more");
    // The condition is never true, so this spends the full 50 ms; its result does not matter.
    test::waitFor([] { return false; }, 50);
    // The port opens again on the same device once the old reader is gone.
    port.open();
    EXPECT_TRUE(port.portOpen());
}

// Closing the master hangs up the slave. The port has to notice this by itself, since the test
// neither sends nor closes.
TEST_F(ComPortTest, VanishingDeviceClosesThePortAndSaysSo)
{
    openRaw();
    QSignalSpy lost(&port, &TComPort::deviceLost);
    pty.closeMaster();
    ASSERT_TRUE(test::waitFor([&] { return !lost.isEmpty(); }));
    EXPECT_FALSE(port.portOpen());
}

struct TerminatorCase
{
    const char *text;
    // What the port holds after the call, for refused texts as well.
    QByteArray bytes;
    const char *error;   // nullptr when accepted
};

void PrintTo(const TerminatorCase &c, std::ostream *out)
{
    *out << '"' << c.text << '"';
}

class TerminatorTest : public ::testing::TestWithParam<TerminatorCase>
{
};

// An accepted text must survive both ways: parsed to bytes, and written back in the same notation.
// A refused one must throw with the exact message.
TEST_P(TerminatorTest, ParsesTheHashNotation)
{
    TComPort port;
    const TerminatorCase &c = GetParam();
    if (c.error == nullptr) {
        port.setTerminator(QLatin1String(c.text));
        EXPECT_EQ(port.terminatorBytes(), c.bytes);
        EXPECT_EQ(port.terminator(), QLatin1String(c.text));
        return;
    }
    try {
        port.setTerminator(QLatin1String(c.text));
        FAIL() << "accepted " << c.text;
    } catch (const EComError &error) {
        EXPECT_EQ(error.message(), QLatin1String(c.error));
    }
    // A refused text has an outcome too: after an illegal one the port has CR LF, as before the
    // call, and after an empty one it has no terminator bytes.
    EXPECT_EQ(port.terminatorBytes(), c.bytes);
}

const char illegal[] = "Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\rexample: #13#10";

// Codes are decimal, so #65#66 gives AB. In #13#x the valid first code is not taken over by
// itself, and the empty code in #13##10 makes the whole text illegal. A lone # holds no code and
// counts as empty.
INSTANTIATE_TEST_SUITE_P(Cases, TerminatorTest,
                         ::testing::Values(TerminatorCase{"#13", "\r", nullptr},
                                           TerminatorCase{"#13#10", "\r\n", nullptr},
                                           TerminatorCase{"#65#66", "AB", nullptr},
                                           TerminatorCase{"#13#x", "\r\n", illegal},
                                           TerminatorCase{"#13##10", "\r\n", illegal},
                                           TerminatorCase{"#", "", "Terminator string cannot be empty!"},
                                           TerminatorCase{"", "", "Terminator string cannot be empty!"}));

// Lookup ignores case but wants the whole name with its prefix: pteven is found, even gives -1.
// The way back gives the mixed-case spelling.
TEST(ComPortNames, ParityAndStopBitNamesRoundTrip)
{
    EXPECT_EQ(TComPort::strToParity(QStringLiteral("pteven")), static_cast<int>(TParity::ptEVEN));
    EXPECT_EQ(TComPort::strToParity(QStringLiteral("even")), -1);
    EXPECT_EQ(TComPort::parityToStr(TParity::ptSPACE), QStringLiteral("ptSPACE"));
    EXPECT_EQ(TComPort::strToStopb(QStringLiteral("SBONE5")), static_cast<int>(TStopBit::sbONE5));
    EXPECT_EQ(TComPort::stopbToStr(TStopBit::sbTWO), QStringLiteral("sbTWO"));
}

// The token is cut from the caller's array together with its separator, so repeated calls walk
// through the text: 13, then 10, then an empty array once it is used up. Without a separator the
// whole rest is the token.
TEST(ComPortNames, NextTokenCutsAtTheFirstSeparator)
{
    QByteArray text("13#10#");
    EXPECT_EQ(TComPort::nextToken(text, '#'), QByteArray("13"));
    EXPECT_EQ(text, QByteArray("10#"));
    EXPECT_EQ(TComPort::nextToken(text, '#'), QByteArray("10"));
    EXPECT_EQ(TComPort::nextToken(text, '#'), QByteArray());
    QByteArray last("65");
    EXPECT_EQ(TComPort::nextToken(last, '#'), QByteArray("65"));
    EXPECT_TRUE(last.isEmpty());
}

// COM numbers start at 1 and ttyS numbers at 0, hence COM12 becomes ttyS11. Case is ignored, and a
// device path passes unchanged.
TEST(SerialPortNames, ComNamesMapToTheStandardDevices)
{
    EXPECT_EQ(PosixSerialBackend::devicePathFor(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(PosixSerialBackend::devicePathFor(QStringLiteral("com12")), QStringLiteral("/dev/ttyS11"));
    EXPECT_EQ(PosixSerialBackend::devicePathFor(QStringLiteral("/dev/ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
}

} // namespace
} // namespace z7

namespace z7 {
namespace {

TEST(HandshakeMapping, OffHasNoFlowControlAndRaisesDtrAndRts)
{
    // The base is all zero, so a flag found set was set by termiosFor. The settings are baud rate,
    // data bits, parity, stop bits and handshake.
    const termios tio = termiosFor(termios{}, {115200, 8, TParity::ptNONE, TStopBit::sbONE, THandshakeMode::hmOFF});
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB));
    // With CLOCAL the driver ignores the carrier line, so a cable without it still works.
    EXPECT_TRUE(tio.c_cflag & CLOCAL);
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));
    const ModemLines lines = modemLinesFor(THandshakeMode::hmOFF);
    EXPECT_TRUE(lines.dtr);
    EXPECT_EQ(lines.rts, std::optional<bool>(true));
}

// The 7E2 line also covers the frame bits: PARENB without PARODD means even parity, and CSTOPB
// means two stop bits.
TEST(HandshakeMapping, SoftIsXonXoffBothWaysWithRtsOff)
{
    const termios tio = termiosFor(termios{}, {9600, 7, TParity::ptEVEN, TStopBit::sbTWO, THandshakeMode::hmSOFT});
    EXPECT_TRUE(tio.c_iflag & IXON);
    EXPECT_TRUE(tio.c_iflag & IXOFF);
    EXPECT_EQ(tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(tio.c_cc[VSTOP], 0x13);
    EXPECT_FALSE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & INPCK);   // parity is never checked
    EXPECT_TRUE(tio.c_cflag & PARENB);
    EXPECT_FALSE(tio.c_cflag & PARODD);
    EXPECT_TRUE(tio.c_cflag & CSTOPB);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
    EXPECT_EQ(modemLinesFor(THandshakeMode::hmSOFT).rts, std::optional<bool>(false));
}

TEST(HandshakeMapping, HardIsRtsCtsWithRtsLeftToTheDriver)
{
    const termios tio = termiosFor(termios{}, {115200, 8, TParity::ptMARK, TStopBit::sbONE, THandshakeMode::hmHARD});
    EXPECT_TRUE(tio.c_cflag & CRTSCTS);
    EXPECT_FALSE(tio.c_iflag & (IXON | IXOFF));
    EXPECT_TRUE(tio.c_cflag & CMSPAR);
    // Under CRTSCTS the driver moves RTS itself, so the optional stays empty: neither on nor off
    // is to be set by hand.
    EXPECT_FALSE(modemLinesFor(THandshakeMode::hmHARD).rts.has_value());
    EXPECT_TRUE(modemLinesFor(THandshakeMode::hmHARD).dtr);
}

} // namespace
} // namespace z7
