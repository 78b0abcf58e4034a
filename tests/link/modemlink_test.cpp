/*
 * Drives ModemLink over a socket to a Telnet server and over a pseudo-terminal, and checks the
 * bytes sent, the TX and RX counters, the event log lines and the dialogs. The fixture gathers
 * what the server received in serverData and what the link handed to the terminal in terminal, and
 * the tests wait until such a buffer or a state changes. The kind of link has to be set before
 * connecting, which connectLan and connectSerial do. Jobs send through a session, and while one is
 * open the modem's answers go to it and not to the terminal.
 */
#include "core/eventlog.h"
#include "link/comport.h"
#include "link/modemlink.h"
#include "link/session.h"
#include "link/transport.h"
#include "modemsim/telnetserver.h"
#include "ptypair.h"
#include "refuseddevice.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::waitFor;

// The link against a real Telnet server on 127.0.0.1 and a real pty.
class ModemLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Port 0 lets the system pick a free port; the tests ask server.port() for the number
        // afterwards.
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &sim::TelnetServer::dataReceived, [this](const QByteArray &d) { serverData += d; });
        QObject::connect(&link, &ModemLink::terminalText, [this](const QByteArray &d) { terminal += d; });
    }

    // Returns once both ends are up. The client side can be open before the server has accepted
    // the connection, so a test that used the server after the first wait alone could find no
    // client.
    void connectLan()
    {
        link.setComLan(clLan);
        link.setLanHost(QStringLiteral("127.0.0.1"));
        link.setLanPort(server.port());
        link.connectModem();
        ASSERT_TRUE(waitFor([this] { return link.isModemOpen(); }));
        ASSERT_TRUE(waitFor([this] { return server.hasClient(); }));
    }

    // Tries to connect and waits for the attempt's end.
    void tryConnect()
    {
        // Made for attempts that may fail: it waits only until the link is no longer connecting,
        // and the caller checks isModemOpen() for the outcome.
        link.connectModem();
        ASSERT_TRUE(waitFor([this] { return !link.isConnecting(); }, 10000));
    }

    // A job's session for the tests that send.
    ModemSession &session()
    {
        // The session is begun on the first call and reused afterwards, even across closeModem()
        // and a new connection. The pointer is not reset by end(), so a test that ends the session
        // must not call this again. No other job may hold the modem at the first call, because
        // beginSession() would return null.
        if (!m_session)
            m_session = link.beginSession(QStringLiteral("TEST"));
        return *m_session;
    }

    // A serial connect is finished when connectModem() returns, so nothing is waited for. The
    // fixture's slave descriptor is closed only after that, which leaves the link as the one
    // holder of the slave side.
    void connectSerial()
    {
        link.setComLan(clCom);
        link.setSerialPort(pty.slavePath());
        link.connectModem();
        ASSERT_TRUE(link.isModemOpen());
        pty.closeSlave();
    }

    // The expected texts open with a digit: 1 on error lines, 0 on attempts, connections and
    // closing. The spaces after it belong to the text.
    QStringList messages() const { return test::eventMessages(log); }

    sim::TelnetServer server;
    test::PtyPair pty;
    EventLog log;
    test::ScriptedDialogs dialogs;
    // Declared after log and dialogs because it is built with references to them; members are
    // destroyed in reverse order, so both exist as long as the link does.
    ModemLink link{log, dialogs};
    QByteArray serverData;
    QByteArray terminal;

private:
    // Null until session() is first called; the fixture does not delete it.
    ModemSession *m_session = nullptr;
};

TEST_F(ModemLinkTest, CommandFrameIsEscTextCrOnBothLinks)
{
    connectLan();
    session().sendCommand("Q");
    // The frame for "Q" is three bytes, 1B 51 0D. The escape \x1b ends before Q because Q is no
    // hexadecimal digit.
    ASSERT_TRUE(waitFor([this] { return serverData.size() >= 3; }));
    EXPECT_EQ(serverData, QByteArray("\x1bQ\r"));
    link.closeModem();

    connectSerial();
    // The session begun on the network goes on over the serial link without a new beginSession().
    session().sendCommand("Q");
    EXPECT_EQ(pty.read(3), QByteArray("\x1bQ\r"));
}

TEST_F(ModemLinkTest, FfIsDoubledOnTheNetworkOnlyAndCountedOnce)
{
    connectLan();
    session().send("\x41\xff");
    ASSERT_TRUE(waitFor([this] { return serverData.size() >= 2; }));
    EXPECT_EQ(serverData, QByteArray("\x41\xff"));
    // FF opens a command in Telnet, so as data it travels twice: 41 FF becomes 41 FF FF on the
    // wire, and the server turns it back into two bytes. The counter takes the two data bytes, not
    // the three sent.
    EXPECT_TRUE(server.rawReceived().contains("\x41\xff\xff"));   // negotiation may follow it
    EXPECT_EQ(link.txBytes(), 2);
    link.closeModem();

    connectSerial();
    session().send("\x41\xff");
    EXPECT_EQ(pty.read(2), QByteArray("\x41\xff"));
    // The counter goes on after the reconnect: 2 from the network plus 2 from the serial link.
    EXPECT_EQ(link.txBytes(), 4);
}

TEST_F(ModemLinkTest, SendModemBufCountsOnTheNetworkOnly)
{
    const QByteArray block(100, '\x55');
    connectSerial();
    // On the serial link sendBuf() reports all 100 bytes as sent but leaves the TX counter alone,
    // whereas send() does count there.
    EXPECT_EQ(session().sendBuf(block.constData(), 100), 100);
    EXPECT_EQ(pty.read(100), block);
    EXPECT_EQ(link.txBytes(), 0);
    link.closeModem();

    connectLan();
    EXPECT_EQ(session().sendBuf(block.constData(), 100), 100);
    // Exactly 100, since the serial block before it added nothing.
    EXPECT_EQ(link.txBytes(), 100);
    EXPECT_EQ(session().sendBuf(block.constData(), 0), 0);
}

TEST_F(ModemLinkTest, AnswersGoToTheJobsSessionAndToTheTerminalOtherwise)
{
    connectLan();
    ModemSession &job = session();
    QSignalSpy ended(&job, &ModemSession::ended);
    server.send("OK\r\ncmd: ");
    // "OK", CR LF and "cmd: " make 2 + 2 + 5 = 9 bytes.
    ASSERT_TRUE(waitFor([&] { return job.answer().size() == 9; }));
    EXPECT_EQ(job.transcript(), QByteArray("OK\r\ncmd: "));
    EXPECT_TRUE(terminal.isEmpty());
    EXPECT_FALSE(link.sendTyped("typed"));   // the terminal waits while a job talks

    job.end();
    EXPECT_EQ(ended.count(), 1);
    EXPECT_FALSE(link.conversation().isBusy());
    // Read before the next wait: an ended session is removed by a deferred delete, so job must not
    // be touched once the event loop has run.
    EXPECT_TRUE(job.answer().isEmpty());   // the buffers go with the session
    // The literal is split because f is a hexadecimal digit and would otherwise be drawn into the
    // \xff escape.
    server.send("\xff" "free");
    ASSERT_TRUE(waitFor([this] { return terminal.size() == 5; }));
    EXPECT_EQ(terminal, QByteArray("\xff" "free"));
    // Bytes for the job and for the terminal share one counter: 9 + 5 = 14.
    EXPECT_EQ(link.rxBytes(), 14);
    EXPECT_TRUE(link.sendTyped("typed"));
}

TEST_F(ModemLinkTest, ASecondJobIsRefusedWhileOneHoldsTheModem)
{
    connectLan();
    ModemSession *first = link.beginSession(QStringLiteral("READ PARAMETERS"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(link.beginSession(QStringLiteral("LOG DOWNLOAD")), nullptr);
    EXPECT_EQ(link.conversation().job(), QStringLiteral("READ PARAMETERS"));
    first->end();
    // Nothing is waited for here: the conversation is free as soon as end() returns.
    ModemSession *second = link.beginSession(QStringLiteral("LOG DOWNLOAD"));
    ASSERT_NE(second, nullptr);
    second->end();
}

TEST_F(ModemLinkTest, DataOfTheOtherLinkKindIsIgnoredAndNotCounted)
{
    connectSerial();
    link.setComLan(clLan);
    // Watching the transport itself proves that the bytes did arrive, so an empty terminal means
    // the link dropped them.
    QSignalSpy delivered(link.transport(), &Transport::received);
    pty.write("stray");
    ASSERT_TRUE(waitFor([&] { return !delivered.isEmpty(); }));   // the link has seen it
    EXPECT_TRUE(terminal.isEmpty());
    EXPECT_EQ(link.rxBytes(), 0);
    link.setComLan(clCom);
    pty.write("mine");
    // Equality with "mine" alone also shows that the stray bytes were discarded and not held back
    // until the kind matched again.
    ASSERT_TRUE(waitFor([this] { return terminal == "mine"; }));
}

TEST_F(ModemLinkTest, FailedSerialConnectLogsTwoLinesAndShowsNoBox)
{
    link.setComLan(clCom);
    link.setSerialPort(QStringLiteral("/dev/z7-missing"));
    tryConnect();
    EXPECT_FALSE(link.isModemOpen());
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("0TRY CONNECT: COM port control (/dev/z7-missing)"),
                                       QStringLiteral("1  COM ERROR: COM port control (/dev/z7-missing)")}));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST_F(ModemLinkTest, SerialPortRefusedToTheUserSaysWhichGroupIsNeeded)
{
    const test::RefusedDevice device;
    if (device.path().isEmpty())
        GTEST_SKIP() << "no path that this user is refused";
    link.setComLan(clCom);
    link.setSerialPort(device.path());
    tryConnect();
    EXPECT_FALSE(link.isModemOpen());
    const QString info = QStringLiteral("COM port control (%1)").arg(device.path());
    // The permission reason, with its hint, follows the line that names the port. On the network
    // the reason comes first.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("0TRY CONNECT: ") + info, QStringLiteral("1  COM ERROR: ") + info,
                                       QStringLiteral("1  COM ERROR: Permission denied (") + dialoutHint + u')'}));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST_F(ModemLinkTest, RefusedNetworkConnectLogsTheReasonAndTheLink)
{
    QTcpServer probe;   // a port that was free a moment ago and is closed now
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = probe.serverPort();
    probe.close();
    link.setComLan(clLan);
    link.setLanHost(QStringLiteral("127.0.0.1"));
    link.setLanPort(closedPort);
    tryConnect();
    EXPECT_FALSE(link.isModemOpen());
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("0TRY CONNECT: LAN port control (127.0.0.1)"),
                                       QStringLiteral("1  LAN ERROR: Connection refused"),
                                       QStringLiteral("1  LAN ERROR: LAN port control (127.0.0.1)")}));
}

TEST_F(ModemLinkTest, PortOutsideTheRangeIsRefusedBeforeAnythingIsTried)
{
    QSignalSpy clients(&server, &sim::TelnetServer::clientConnected);
    link.setComLan(clLan);
    link.setLanHost(QStringLiteral("127.0.0.1"));
    // 65536 above the server's port would reach the server if it wrapped.
    for (const int port : {0, -1, 65536 + server.port(), 99999}) {
        SCOPED_TRACE(port);
        // The log keeps growing over the loop, so each round looks only at the lines added after
        // this point.
        const qsizetype before = log.lines().size();
        dialogs.boxes.clear();
        link.setLanPort(port);
        tryConnect();
        EXPECT_FALSE(link.isModemOpen());
        const QString reason = QStringLiteral("port %1 is not between 1 and 65535").arg(port);
        // There is no TRY CONNECT line, because the port is checked before an attempt starts.
        EXPECT_EQ(messages().mid(before), (QStringList{QStringLiteral("1  LAN ERROR: ") + reason,
                                           QStringLiteral("1  LAN ERROR: LAN port control (127.0.0.1)")}));
        EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("No connection: the LAN ") + reason + u'.'});
    }
    connectLan();   // the same link still connects with a good port, and the server saw only that
    EXPECT_EQ(clients.count(), 1);
}

TEST_F(ModemLinkTest, ConnectedNetworkLinkIsDescribedWithAddressAndName)
{
    connectLan();
    const QString info = link.comLanInfo();
    // The host name depends on how the machine resolves its address, so only the text around it is
    // compared.
    EXPECT_TRUE(info.startsWith(QStringLiteral("LAN port control (127.0.0.1 (IP:127.0.0.1 / Host:"))) << info.toStdString();
    EXPECT_TRUE(info.endsWith(QStringLiteral(" / Port:%1)").arg(server.port())));
    EXPECT_EQ(messages().last(), QStringLiteral("0  CONNECTED: ") + info);
    EXPECT_EQ(link.statusText(), QStringLiteral("Modem communication at LAN port IP 127.0.0.1 port %1.").arg(server.port()));
    EXPECT_TRUE(waitFor([this] { return server.terminalType() == "dumb"; }));
}

TEST_F(ModemLinkTest, ClosingWithTheButtonLogsOneShortLine)
{
    connectLan();
    const qsizetype before = log.lines().size();
    QSignalSpy state(&link, &ModemLink::linkStateChanged);
    link.conModemClick();
    EXPECT_FALSE(link.isModemOpen());
    ASSERT_EQ(log.lines().size(), before + 1);
    // The closing line names only the address, without the IP, Host and Port details of the
    // connected description.
    EXPECT_EQ(messages().last(), QStringLiteral("0CLOSE: LAN port control (127.0.0.1)"));
    ASSERT_FALSE(state.isEmpty());
    EXPECT_FALSE(state.last().at(0).toBool());
}

TEST_F(ModemLinkTest, PeerClosingIsDetectedAndLogged)
{
    connectLan();
    QSignalSpy state(&link, &ModemLink::linkStateChanged);
    server.disconnectClient();
    ASSERT_TRUE(waitFor([&] { return !state.isEmpty(); }));
    EXPECT_FALSE(link.isModemOpen());
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("1  LAN ERROR: ")));
    EXPECT_TRUE(messages().last().endsWith(QStringLiteral("LAN port control (127.0.0.1)")));
}

TEST_F(ModemLinkTest, UnpluggedSerialDeviceIsDetectedAndLogged)
{
    connectSerial();
    QSignalSpy state(&link, &ModemLink::linkStateChanged);
    // Closing the master hangs up the slave, which is how the link sees a device that goes away.
    pty.closeMaster();
    ASSERT_TRUE(waitFor([&] { return !state.isEmpty(); }));
    EXPECT_FALSE(link.isModemOpen());
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("1  COM ERROR: ")));
}

TEST_F(ModemLinkTest, CountersGrowAcrossReconnects)
{
    connectLan();
    EXPECT_TRUE(link.sendTyped("abc"));
    link.closeModem();
    connectLan();
    EXPECT_TRUE(link.sendTyped("de"));
    EXPECT_EQ(link.txBytes(), 5);
    // TX is 3 + 2 = 5 over two connections. Telnet negotiation is not counted, so RX stays 0.
    EXPECT_EQ(link.statusDataText(), QStringLiteral("TX:5   RX:0"));
}

TEST_F(ModemLinkTest, UndefinedLinkKindIsAProgramError)
{
    // No setComLan() came before, so the kind is still undefined. Connecting and closing each show
    // a box, told apart by the number of exclamation marks.
    link.connectModem();
    link.closeModem();
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              (QStringList{QStringLiteral("Program error, device ComLan not defined!"),
                           QStringLiteral("Program error, device ComLan not defined!!!")}));
    EXPECT_EQ(link.statusText(), QStringLiteral("Please select communication and press >con modem< !"));
}

} // namespace
} // namespace z7
