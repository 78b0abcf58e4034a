// The serial side carries bytes at the rate of its line in both directions;
// the Telnet side does when given a rate.
#include "linerate.h"

#include <gtest/gtest.h>

namespace z7::sim {
namespace {

// At 115200 baud 8N1 a line carries 11,520 bytes a second; a second of it each way.
TEST(LineRate, TheSerialSideRunsAt115200BaudEachWay)
{
    ModemSimulator simulator;
    ASSERT_TRUE(simulator.startPty());
    ASSERT_EQ(simulator.serialBaud(), 115200);
    EXPECT_NEAR(test::rateToProgram(simulator, 11520), 11520.0, 11520.0 * 0.05);
    EXPECT_NEAR(test::rateFromProgram(simulator, 11520), 11520.0, 11520.0 * 0.05);
}

TEST(LineRate, AnotherRateAndNoneAtAll)
{
    ModemSimulator simulator;
    simulator.setSerialBaud(230400);
    ASSERT_TRUE(simulator.startPty());
    EXPECT_NEAR(test::rateToProgram(simulator, 23040), 23040.0, 23040.0 * 0.05);
    simulator.setSerialBaud(0);
    EXPECT_GT(test::rateToProgram(simulator, 200000), 200000.0);
}

TEST(LineRate, TheTelnetSideRunsAtTheRateItIsGiven)
{
    ModemSimulator simulator;
    ASSERT_TRUE(simulator.startTelnet());
    simulator.setTelnetBaud(115200);
    test::RawTelnet client(simulator.telnetPort());

    // To the program: 640 answers of 18 bytes, produced faster than the line carries them.
    test::Arrivals out;
    out.clock.start();
    QObject::connect(&client.socket, &QTcpSocket::readyRead, [&] { out.add(client.data.size() - out.total); });
    client.send(QByteArray("\x1b" "ANotch\r").repeated(640));
    test::waitFor([&] { return out.total >= 640 * 18; }, 10000);
    ASSERT_EQ(client.data, QByteArray("ANotch: OFF\r\ncmd: ").repeated(640));
    EXPECT_NEAR(out.bytesPerSecond(), 11520.0, 11520.0 * 0.05);

    // From the program.
    test::Arrivals in;
    in.clock.start();
    QObject::connect(&simulator.telnet(), &TelnetServer::dataReceived, [&](const QByteArray &bytes) { in.add(bytes.size()); });
    client.send(QByteArray(11520, 'x'));
    test::waitFor([&] { return in.total >= 11520; }, 10000);
    EXPECT_NEAR(in.bytesPerSecond(), 11520.0, 11520.0 * 0.05);
}

} // namespace
} // namespace z7::sim
