// The discovery window on its own and inside the main window, against the
// simulated modem on 127.0.0.1.
#include "app/appcore.h"
#include "app/frmmain.h"
#include "controls/mybutton.h"
#include "core/settingsfile.h"
#include "link/linkpanel.h"
#include "modemsim/modemsimulator.h"
#include "netdetect/frmnetdetect.h"
#include "senders.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>

namespace z7 {
namespace {

// Keeps the detector on the loopback interface. The simulator's discovery must be running already,
// because its port is read here. Listen port 0 lets the system pick a free one, and the fixed
// local address gives the same INFO line whatever the machine.
NetDetectOptions loopbackOptions(sim::ModemSimulator &simulator, quint16 listenPort = 0)
{
    NetDetectOptions options;
    options.listenPort = listenPort;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    options.destinations = QStringLiteral("127.0.0.1:%1").arg(simulator.discovery().port());
    options.localAddresses = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.7"))}; };
    return options;
}

// Starts the simulator and hands the same object back, so that it can be used inside a member
// initializer, where the discovery port is needed before any test code runs. Port 0 takes a free
// port. A failure is recorded with EXPECT, since ASSERT needs a function that returns nothing.
sim::ModemSimulator &startedSimulator(sim::ModemSimulator &simulator)
{
    EXPECT_TRUE(simulator.startTelnet());
    EXPECT_TRUE(simulator.startDiscovery(0));
    return simulator;
}

// CALL is the last line with text in an answer, so its arrival means the lines before it are there
// too; N0CALL is what the simulator answers unless told otherwise.
bool waitForAnswer(const NetDetector &detector)
{
    return test::waitFor([&] { return detector.lineTexts().contains(QStringLiteral("CALL: N0CALL")); });
}

// The window rebuilds its text at most every so often: waits until it shows.
bool waitForText(const TfrmNetDetect &window, const QString &part)
{
    return test::waitFor([&] { return window.text().contains(part); });
}

// The datagram a modem with this call sign and TCP port would answer with; sent from a test's own
// socket it makes that socket look like another modem.
QByteArray answerOf(const char *callSign, quint16 tcpPort)
{
    sim::SimIdentity identity;
    identity.callSign = callSign;
    return sim::DiscoveryResponder::answer(identity, tcpPort, 2);
}

void doubleClickLine(QPlainTextEdit *memo, int line)
{
    const QTextBlock block = memo->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    // cursorRect() is in coordinates of the viewport, hence the click on viewport() and not on the
    // memo itself. The line must be scrolled into view for the click to meet it.
    const QPoint at = memo->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
}

class NetDetectWindowTest : public ::testing::Test
{
protected:
    template<typename T>
    T *child(const char *name) { return window.findChild<T *>(QLatin1String(name)); }

    // The order of the three members matters: the detector's initializer starts the simulator and
    // reads its port, and the window takes the detector. Destruction runs the other way, so the
    // window goes first.
    sim::ModemSimulator simulator;
    NetDetector detector{loopbackOptions(startedSimulator(simulator))};
    TfrmNetDetect window{detector};
};

TEST_F(NetDetectWindowTest, ToolWindowWithButtonAndFixedWidthText)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Z7 korvel - netdetect"));
    EXPECT_EQ(window.size(), QSize(762, 413));
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_EQ(child<QPushButton>("Button2")->text(), QStringLiteral("Detect Norvik - Modem in network now..."));
    QPlainTextEdit *memo = child<QPlainTextEdit>("Memo1");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());
    // Lines from before the window existed are there.
    EXPECT_EQ(window.text(), QStringLiteral("INFO: 192.0.2.7"));
}

TEST_F(NetDetectWindowTest, ButtonClearsSearchesAndListsTheAnswer)
{
    // The click clears the INFO line from the start as well as sending the request, which is why
    // the From line is expected at 0.
    QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton);
    ASSERT_TRUE(waitForText(window, QStringLiteral("CALL: N0CALL")));
    const QStringList lines = window.text().split(u'\n');
    // From, TYP, MAC, SERN, PORT, S38, CALL and an empty line that ends the answer. Other tests
    // here count in these blocks of eight.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(0), QStringLiteral("From: 127.0.0.1 (%1) on lo").arg(simulator.discovery().port()));
    EXPECT_EQ(lines.at(4), QStringLiteral("PORT: %1").arg(simulator.telnetPort()));
    EXPECT_EQ(lines.at(7), QString());
}

TEST_F(NetDetectWindowTest, DoubleClickOrButtonOnAnAnswerChoosesItsModem)
{
    window.show();
    QSignalSpy chosen(&window, &TfrmNetDetect::modemChosen);
    QPushButton *use = child<QPushButton>("btnUseModem");
    QPlainTextEdit *memo = child<QPlainTextEdit>("Memo1");
    EXPECT_FALSE(use->isEnabled());

    // A faulty answer first, then a good one.
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    detector.detect();
    ASSERT_TRUE(waitForAnswer(detector));
    peer.writeDatagram(QByteArray(31, 'x'), QHostAddress::LocalHost, detector.listenPort());
    ASSERT_TRUE(waitForText(window, QStringLiteral("LENGTH")));

    doubleClickLine(memo, 9);   // the faulty one's INFO line
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_FALSE(use->isEnabled());

    doubleClickLine(memo, 3);   // the SERN line of the answer
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(chosen.at(0).at(1).value<quint16>(), simulator.telnetPort());

    // The answer the cursor is in is marked, all its lines and no others.
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(0)));
    EXPECT_TRUE(use->isEnabled());
    // One selection for each line of the answer, the empty one at its end included.
    const QList<QTextEdit::ExtraSelection> marks = memo->extraSelections();
    ASSERT_EQ(marks.size(), 8);
    EXPECT_EQ(marks.constFirst().cursor.block().blockNumber(), 0);
    EXPECT_EQ(marks.constLast().cursor.block().blockNumber(), 7);
    use->click();
    EXPECT_EQ(chosen.count(), 2);
}

TEST_F(NetDetectWindowTest, AnswersOfTwoSendersAreMarkedApart)
{
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    detector.detect();
    // The modem's answer must be listed before the peer sends, or the two blocks might not be in
    // the order the line numbers below expect.
    ASSERT_TRUE(waitForAnswer(detector));
    peer.writeDatagram(answerOf("PEER", 4000), QHostAddress::LocalHost, detector.listenPort());
    ASSERT_TRUE(waitForText(window, QStringLiteral("CALL: PEER")));
    QPlainTextEdit *memo = child<QPlainTextEdit>("Memo1");
    // The first and last line of each answer. line / 8 * 8 rounds down to the answer's first line:
    // 7 gives 0 and 15 gives 8.
    for (int line : {0, 7, 8, 15}) {
        memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(line)));
        const QList<QTextEdit::ExtraSelection> marks = memo->extraSelections();
        ASSERT_EQ(marks.size(), 8) << line;
        EXPECT_EQ(marks.constFirst().cursor.block().blockNumber(), line / 8 * 8) << line;
        EXPECT_EQ(window.currentModem()->tcpPort, line < 8 ? simulator.telnetPort() : 4000) << line;
    }
}

// The text is written anew as datagrams come; the cursor stays with the
// answer it was on, so "use modem" never takes another modem than the one
// marked, even when the lines before it grew.
TEST_F(NetDetectWindowTest, CursorStaysWithItsAnswerWhenLinesBeforeItChange)
{
    QUdpSocket first;
    QUdpSocket second;
    ASSERT_TRUE(first.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(second.bind(QHostAddress::LocalHost, 0));
    detector.detect();
    ASSERT_TRUE(waitForAnswer(detector));
    first.writeDatagram(QByteArray("not an answer"), QHostAddress::LocalHost, detector.listenPort());
    ASSERT_TRUE(waitForText(window, QStringLiteral("LENGTH")));
    second.writeDatagram(answerOf("SECOND", 4002), QHostAddress::LocalHost, detector.listenPort());
    ASSERT_TRUE(waitForText(window, QStringLiteral("CALL: SECOND")));

    // The responder's answer, the first sender's three lines, then the
    // second sender's answer with its SERN line at 14.
    QPlainTextEdit *memo = child<QPlainTextEdit>("Memo1");
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(14)));
    // Checks the layout the test counts on: 8 lines, then 3, so the second sender starts at 11 and
    // its SERN line is 14.
    ASSERT_TRUE(memo->textCursor().block().text().startsWith(QLatin1String("SERN: ")));
    ASSERT_EQ(window.currentModem()->tcpPort, 4002);

    first.writeDatagram(answerOf("FIRST", 4001), QHostAddress::LocalHost, detector.listenPort());
    ASSERT_TRUE(waitForText(window, QStringLiteral("CALL: FIRST")));
    EXPECT_EQ(memo->textCursor().blockNumber(), 19);
    EXPECT_TRUE(memo->textCursor().block().text().startsWith(QLatin1String("SERN: ")));
    ASSERT_TRUE(window.currentModem());
    EXPECT_EQ(window.currentModem()->tcpPort, 4002);
    const QList<QTextEdit::ExtraSelection> marks = memo->extraSelections();
    ASSERT_EQ(marks.size(), 8);
    EXPECT_EQ(marks.constFirst().cursor.block().blockNumber(), 16);
}

// The window keeps the modem's answer while a flood of datagrams from a
// thousand other senders comes in, forged answers among them.
TEST(NetDetectWindowFlood, KeepsTheModemsAnswerThrough100000JunkDatagrams)
{
    sim::ModemSimulator simulator;
    NetDetectOptions options = loopbackOptions(startedSimulator(simulator));
    options.clock = [] { return qint64{0}; };   // time stands still: every answer counts as asked for
    NetDetector detector(options);
    TfrmNetDetect window(detector);
    window.show();
    detector.detect();
    const QString modemLine = QStringLiteral("From: 127.0.0.1 (%1) on lo").arg(simulator.discovery().port());
    ASSERT_TRUE(waitForText(window, QStringLiteral("CALL: N0CALL")));
    const QString answer = window.text();

    constexpr int senderCount = 1000;
    constexpr int total = 100000;
    constexpr int batch = 100;   // more than one turn of the listener takes, less than its receive buffer holds
    test::LoopbackSenders senders(senderCount, 2);
    ASSERT_TRUE(senders.ok(senderCount));
    QRandomGenerator random(100000);
    // Chooses by the last digit: 0 is a forged answer, 1 to 4 are other fixed datagrams, the rest
    // are 0 to 99 random bytes. Senders are numbered modulo 1000, a multiple of 10, so a sender
    // sends the same kind each time: number 12340 comes from sender 340 and offers port 5340.
    const auto junk = [&](int number) {
        switch (number % 10) {
        case 0: return answerOf("FORGED", static_cast<quint16>(5000 + number % senderCount));
        case 1: return QByteArray(32, 'K');
        case 2: return answerOf("ODDTYPE", 1).replace(5, 1, "\x07");
        case 3: return netDetectRequest();
        case 4: return answerOf("SHORT", 1).left(31);
        default: {
            QByteArray bytes(random.bounded(100), Qt::Uninitialized);
            for (char &byte : bytes)
                byte = static_cast<char>(random.bounded(256));
            return bytes;
        }
        }
    };
    for (int sent = 0; sent < total;) {
        for (int i = 0; i < batch; ++i, ++sent)
            ASSERT_TRUE(senders.send(sent % senderCount, junk(sent), detector.listenPort())) << sent;
        // UDP drops what does not fit the receive buffer, so each batch must be counted before the
        // next goes out. The extra one is the modem's answer from before the flood.
        ASSERT_TRUE(test::waitFor([&] { return detector.datagramCount() == quint64(sent) + 1; })) << sent;
    }

    // The window has caught up when it shows what the detector holds.
    ASSERT_TRUE(test::waitFor([&] { return window.text() == detector.lineTexts().join(u'\n'); }));
    const QString text = window.text();
    EXPECT_TRUE(text.startsWith(answer)) << text.left(300).toStdString();
    // The list is full: the modem, the hundred senders of forged answers
    // (each pushed out junk) and junk; the rest is counted.
    EXPECT_EQ(text.count(QStringLiteral("From: ")), NetDetector::maxSenders);
    // Senders 0, 10, 20 and so on to 990 forge, one hundred in all. With the modem that makes 101
    // of the 256 places and leaves 155 for junk.
    EXPECT_EQ(text.count(QStringLiteral("CALL: FORGED")), senderCount / 10);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\nINFO: \\d+ more datagrams not listed [^\\n]*$"))));
    auto *memo = window.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(2)));
    EXPECT_EQ(window.currentModem(), (FoundModem{QStringLiteral("127.0.0.1"), simulator.telnetPort()}));
}

// The main window with the discovery: "D" opens it and a chosen modem
// becomes the network link's host and port.
class NetDetectInMainWindowTest : public ::testing::Test
{
protected:
    // The whole program on a temporary directory; error boxes go to ScriptedDialogs, where the
    // tests read them. The core's initializer starts the simulator, so the core must be declared
    // after it, and the window after the core.
    sim::ModemSimulator simulator;
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    AppCore core{dir.path(), dialogs, std::make_unique<test::FixedPorts>(), loopbackOptions(startedSimulator(simulator))};
    TfrmMain window{core};
};

TEST_F(NetDetectInMainWindowTest, DButtonShowsTheWindowCentredOnTheMainWindow)
{
    window.show();
    TfrmNetDetect &netDetect = window.netDetectWindow();
    EXPECT_FALSE(netDetect.isVisible());
    window.linkPanel().useLanModem(QStringLiteral("z7korvel"), 3000);   // shows "D"
    auto *button = window.findChild<TMyButton *>(QStringLiteral("mbtnNetDetect"));
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(netDetect.isVisible());
    EXPECT_EQ(netDetect.parentWidget(), &window);
    const QPoint offCentre = netDetect.frameGeometry().center() - window.frameGeometry().center();
    EXPECT_LE(std::abs(offCentre.x()), 3);   // the window frame may move it by its width
    EXPECT_LE(std::abs(offCentre.y()), 3);
}

TEST_F(NetDetectInMainWindowTest, ChosenModemFillsTheLinkAndConnects)
{
    core.netDetector().detect();
    ASSERT_TRUE(waitForAnswer(core.netDetector()));
    // Emitted by the test itself, so no click or text position is involved: this is about what the
    // main window does with the choice.
    emit window.netDetectWindow().modemChosen(QStringLiteral("127.0.0.1"), simulator.telnetPort());
    EXPECT_EQ(core.modem().link().comLan(), clLan);
    EXPECT_EQ(core.modem().link().lanHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(core.modem().link().lanPort(), simulator.telnetPort());
    EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("edtLanHost"))->text(), QStringLiteral("127.0.0.1"));

    core.modem().link().connectModem();
    ASSERT_TRUE(test::waitFor([this] { return core.modem().link().isModemOpen(); }));
    // With the link open a second choice is refused: an error box comes up and the host stays the
    // one in use.
    emit window.netDetectWindow().modemChosen(QStringLiteral("127.0.0.2"), 4000);
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Please close the modem connection first!")});
    EXPECT_EQ(core.modem().link().lanHost(), QStringLiteral("127.0.0.1"));
    core.modem().link().closeModem();
}

TEST(NetDetectInAppCore, BusyPortLeavesTheRestOfTheProgramWorking)
{
    sim::ModemSimulator simulator;
    startedSimulator(simulator);
    QUdpSocket blocker;
    // DontShareAddress holds the port for this socket alone, so the detector cannot bind it too.
    ASSERT_TRUE(blocker.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    AppCore core(dir.path(), dialogs, std::make_unique<test::FixedPorts>(), loopbackOptions(simulator, blocker.localPort()));
    TfrmMain window(core);
    EXPECT_TRUE(window.netDetectWindow().text().startsWith(
        QStringLiteral("ERR!: UDP port %1 cannot be used: ").arg(blocker.localPort())));
    // The failure is told in the discovery window's text and not in a box; the link below must
    // still connect.
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    core.modem().link().setLanHost(QStringLiteral("127.0.0.1"));
    core.modem().link().setLanPort(simulator.telnetPort());
    core.modem().link().setComLan(clLan);
    core.modem().link().connectModem();
    EXPECT_TRUE(test::waitFor([&core] { return core.modem().link().isModemOpen(); }));
    core.modem().link().closeModem();
}

TEST(NetDetectInAppCore, DestinationComesFromSettingsAndIsKept)
{
    QTemporaryDir dir;
    // The file has to be there before AppCore is made, which takes the destination from it. The
    // options below leave destinations unset, so 4101 can come from nowhere else.
    test::writeFile(dir.filePath(QStringLiteral("settings.ini")), "[MDM]\r\nNetDetectTo=127.0.0.1:4101\r\n");
    test::ScriptedDialogs dialogs;
    NetDetectOptions options;
    options.listenPort = 0;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    {
        // The inner block ends the window and the core, so the file is read back after both had
        // their chance to write it.
        AppCore core(dir.path(), dialogs, std::make_unique<test::FixedPorts>(), options);
        EXPECT_EQ(core.netDetector().destinations(),
                  (QList<NetDetectDestination>{{QHostAddress(QStringLiteral("127.0.0.1")), 4101}}));
        TfrmMain window(core);
        window.close();
    }
    EXPECT_EQ(loadSettings(dir.filePath(QStringLiteral("settings.ini"))).netDetectTo, QStringLiteral("127.0.0.1:4101"));
}

} // namespace
} // namespace z7
