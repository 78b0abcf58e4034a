/*
 * Plays the PC's side of the simulated modem's two transfers, the firmware update and the log
 * download, byte by byte over telnet and, at the end, over the serial side. A test sets the
 * modem's flash, log or faults, then walks the handshake: a command line, the ready line, one
 * control byte, then data in blocks of 256 bytes. Received bytes pile up in the client until
 * take() empties it, so a wait for a size counts from the last take().
 */
#include "modemsim/modemsimulator.h"
#include "rawpeers.h"

#include <gtest/gtest.h>

namespace z7::sim {
namespace {

using test::RawTelnet;

const QByteArray ack(1, '\x06');
const QByteArray nak(1, '\x15');
const QByteArray syn(1, '\x16');
// The ends of the lines that open the two transfers: what follows them is
// the transfer's first byte.
const QByteArray loaderReady = "NAK to exit.\r\n";
const QByteArray logReady = "ESC to exit.\r\n";

class TransferTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(simulator.startTelnet()); }

    // UPDATE CR, ACK: returns the six bytes of flash information.
    QByteArray startUpdate(RawTelnet &client)
    {
        client.send("UPDATE\r");
        EXPECT_TRUE(client.skipPast(loaderReady));
        client.send(ack);
        // The six bytes stay in the client: a caller that then waits for a single ACK must call
        // take() first, or wait for seven bytes.
        return client.waitForSize(6);
    }

    // Sectors of 256 bytes, every byte value present (FF included).
    static QByteArray image(int sectors)
    {
        QByteArray bytes;
        // 7 and 256 have no common factor, so each run of 256 bytes holds each value once; i = 73
        // gives 511 and so FF, which telnet uses as its command byte.
        for (int i = 0; i < sectors * 256; ++i)
            bytes.append(static_cast<char>((i * 7) & 0xFF));
        return bytes;
    }

    ModemSimulator simulator;
};

TEST_F(TransferTest, FirmwareIsTakenSectorBySector)
{
    simulator.modem().flash.date = QDate(2009, 1, 1);
    RawTelnet client(simulator.telnetPort());
    EXPECT_EQ(startUpdate(client), QByteArray("\x1f\xda\x00\x00\x21\x3a", 6));
    client.take();
    // The ACK accepts the flash information; the sector count follows, high byte first, so 00 03
    // announces three sectors.
    client.send(ack + QByteArray("\x00\x03", 2));
    EXPECT_EQ(client.waitForSize(1), ack);
    const QByteArray sent = image(3);
    for (int sector = 0; sector < 3; ++sector) {
        // Without this the ACK of the step before would satisfy the wait below.
        client.take();
        client.send(sent.mid(sector * 256, 256));
        EXPECT_EQ(client.waitForSize(1), ack) << "sector " << sector;
    }
    ASSERT_TRUE(test::waitFor([&] { return simulator.modem().flashedImage().size() == sent.size(); }));
    EXPECT_EQ(simulator.modem().flashedImage(), sent);
}

// What the loader reports after a whole image: the flash carries the image's
// date stamp, so the next update compares against the firmware now in it.
TEST_F(TransferTest, TheFlashTakesTheDateOfTheImageWrittenIntoIt)
{
    struct Case
    {
        const char *what;
        QByteArray stamp;       // bytes 12-15 of the image
        QByteArray flashDate;   // bytes 2-5 of the flash information afterwards
    };
    // The last two bytes, low byte first, make 0x3A21: day 1 in the low five bits, month 1 in the
    // next four, then 29 years after 1980. In the same way 0x5BA1 has month 13 and 0x5A60 has day
    // 0, which leave the date as it was.
    const QByteArray before("\x00\x00\x21\x3a", 4);   // 1 January 2009
    const Case cases[] = {
        {"a real date", QByteArray("\x00\x00\x61\x5a", 4), QByteArray("\x00\x00\x61\x5a", 4)},   // 1 March 2025
        {"month 13", QByteArray("\x00\x00\xa1\x5b", 4), before},
        {"day 0", QByteArray("\x00\x00\x60\x5a", 4), before},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one modem, and the first moves the date to 2025; the others must start
        // from 2009 again.
        simulator.modem().flash.date = QDate(2009, 1, 1);
        QByteArray sent = image(2);
        sent.replace(12, 4, c.stamp);
        RawTelnet client(simulator.telnetPort());
        startUpdate(client);
        client.take();
        client.send(ack + QByteArray("\x00\x02", 2));
        EXPECT_EQ(client.waitForSize(1), ack);
        for (int sector = 0; sector < 2; ++sector) {
            client.take();
            client.send(sent.mid(sector * 256, 256));
            EXPECT_EQ(client.waitForSize(1), ack) << "sector " << sector;
        }
        // The images of the cases differ in their stamps, so the image left by the case before
        // cannot end this wait.
        ASSERT_TRUE(test::waitFor([&] { return simulator.modem().flashedImage() == sent; }));
        client.take();
        EXPECT_EQ(startUpdate(client).mid(2, 4), c.flashDate);
        client.send(nak);
    }
}

TEST_F(TransferTest, ErasedFlashReportsAllDateBits)
{
    simulator.modem().flash.erased = true;
    RawTelnet client(simulator.telnetPort());
    EXPECT_EQ(startUpdate(client), QByteArray("\x1f\xda\xff\xff\xff\xff", 6));
}

TEST_F(TransferTest, NakLeavesTheLoader)
{
    RawTelnet client(simulator.telnetPort());
    startUpdate(client);
    client.send(nak);
    client.take();
    // The literal is split because the A would otherwise be read as another digit of the hex
    // escape.
    client.send("\x1b" "ANotch\r");
    EXPECT_TRUE(client.waitFor("ANotch: OFF").contains("ANotch: OFF"));
}

TEST_F(TransferTest, NakAtTheChosenSector)
{
    // Sectors count from 1 here: the first 256 bytes get an ACK, the next a NAK.
    simulator.modem().faults.nakAtSector = 2;
    RawTelnet client(simulator.telnetPort());
    startUpdate(client);
    client.send(ack + QByteArray("\x00\x03", 2));
    client.waitForSize(7);
    client.take();
    const QByteArray sent = image(3);
    client.send(sent.left(256));
    EXPECT_EQ(client.waitForSize(1), ack);
    client.take();
    client.send(sent.mid(256, 256));
    EXPECT_EQ(client.waitForSize(1), nak);
}

TEST_F(TransferTest, TwoAcksInsteadOfOne)
{
    simulator.modem().faults.doubleAck = true;
    RawTelnet client(simulator.telnetPort());
    startUpdate(client);
    client.send(ack + QByteArray("\x00\x01", 2));
    client.waitForSize(7);
    client.take();
    client.send(image(1));
    EXPECT_EQ(client.waitForSize(2), ack + ack);
}

TEST_F(TransferTest, DropAtAStepOfTheTransfer)
{
    simulator.modem().faults.dropAtTransferStep = 2;   // instead of the flash information
    RawTelnet client(simulator.telnetPort());
    client.send("UPDATE\r");
    client.waitFor(" exit.");
    client.send(ack);
    EXPECT_TRUE(client.waitForDisconnect());
}

// A client that goes away inside a sector leaves the server serving the next one.
TEST_F(TransferTest, AClientLeavingMidTransferLeavesTheServerServing)
{
    {
        RawTelnet client(simulator.telnetPort());
        startUpdate(client);
        // Five sectors are announced, but the scope ends the client 100 bytes into the first.
        client.send(ack + QByteArray("\x00\x05", 2) + image(1).left(100));
    }
    RawTelnet next(simulator.telnetPort());
    next.send("\x1b" "ANotch\r");
    EXPECT_TRUE(next.waitFor("ANotch: OFF").contains("ANotch: OFF"));
}

TEST_F(TransferTest, LogComesInBlocksWithEveryByteValue)
{
    QByteArray log;
    // Runs from 255 down to 0 and again from 255 to 212: 300 bytes fill one block and 44 bytes of
    // a second, which leaves 212 bytes of zero padding.
    for (int i = 0; i < 300; ++i)
        log.append(static_cast<char>(255 - (i % 256)));
    simulator.modem().log = log;
    RawTelnet client(simulator.telnetPort());
    client.send("sys log get\r");
    EXPECT_TRUE(client.skipPast(logReady));
    client.send(syn);
    EXPECT_EQ(client.waitForSize(2), QByteArray("\x00\x01", 2));   // two blocks: the count is one less
    client.take();
    client.send(ack);
    client.waitForSize(256);
    client.send(ack);
    // Nothing was taken since the count, so 512 bytes are both blocks.
    const QByteArray blocks = client.waitForSize(512);
    ASSERT_EQ(blocks.size(), 512);
    EXPECT_EQ(blocks.left(300), log);
    EXPECT_EQ(blocks.mid(300), QByteArray(212, '\0'));
}

TEST_F(TransferTest, EscEndsTheLogTransfer)
{
    RawTelnet client(simulator.telnetPort());
    client.send("sys log get\r");
    ASSERT_TRUE(client.skipPast(logReady));
    client.send(syn);
    client.waitForSize(2);
    // Sent where an ACK would ask for the first block.
    client.send("\x1b");
    client.take();
    client.send("\x1b" "ANotch\r");
    EXPECT_TRUE(client.waitFor("ANotch: OFF").contains("ANotch: OFF"));
}

TEST_F(TransferTest, TheSerialSideCarriesTheLoaderToo)
{
    ASSERT_TRUE(simulator.startPty());
    test::RawSerial port(simulator.ptyPath());
    port.send("UPDATE\r");
    EXPECT_TRUE(port.skipPast(loaderReady));
    port.send(ack);
    // Waits for the first two bytes only; the rest may or may not be there yet, hence
    // startsWith().
    port.waitFor(QByteArray("\x1f\xda", 2));
    EXPECT_TRUE(port.data.startsWith(QByteArray("\x1f\xda", 2)));
}

TEST_F(TransferTest, UnpluggedSerialSideDisappears)
{
    simulator.modem().faults.dropAfterCommands = 0;
    ASSERT_TRUE(simulator.startPty());
    test::RawSerial port(simulator.ptyPath());
    port.send("\x1bQ\r");
    EXPECT_TRUE(test::waitFor([&] { return port.gone(); }));
}

} // namespace
} // namespace z7::sim
