// The discovery window on its own and inside the main window, against the
// simulated modem on 127.0.0.1.
#include "app/appcore.h"
#include "app/frmmain.h"
#include "controls/mybutton.h"
#include "core/settingsfile.h"
#include "link/linkpanel.h"
#include "modemsim/modemsimulator.h"
#include "netdetect/frmnetdetect.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>

namespace z7 {
namespace {

NetDetectOptions loopbackOptions(sim::ModemSimulator &simulator, quint16 listenPort = 0)
{
    NetDetectOptions options;
    options.listenPort = listenPort;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    options.destinations = QStringLiteral("127.0.0.1:%1").arg(simulator.discovery().port());
    options.localAddresses = [] { return QList<QHostAddress>{QHostAddress(QStringLiteral("192.0.2.7"))}; };
    return options;
}

sim::ModemSimulator &startedSimulator(sim::ModemSimulator &simulator)
{
    EXPECT_TRUE(simulator.startTelnet());
    EXPECT_TRUE(simulator.startDiscovery(0));
    return simulator;
}

bool waitForAnswer(const NetDetector &detector)
{
    return test::waitFor([&] { return detector.lineTexts().contains(QStringLiteral("CALL: N0CALL")); });
}

void doubleClickLine(QPlainTextEdit *memo, int line)
{
    const QTextBlock block = memo->document()->findBlockByNumber(line);
    QTextCursor cursor(block);
    const QPoint at = memo->cursorRect(cursor).center() + QPoint(2, 0);
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton, {}, at);
}

class NetDetectWindowTest : public ::testing::Test
{
protected:
    template<typename T>
    T *child(const char *name) { return window.findChild<T *>(QLatin1String(name)); }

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
    QTest::mouseClick(child<QPushButton>("Button2"), Qt::LeftButton);
    ASSERT_TRUE(waitForAnswer(detector));
    const QStringList lines = window.text().split(u'\n');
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
    ASSERT_TRUE(test::waitFor([&] { return window.text().contains(QStringLiteral("LENGTH")); }));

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
    const QList<QTextEdit::ExtraSelection> marks = memo->extraSelections();
    ASSERT_EQ(marks.size(), 8);
    EXPECT_EQ(marks.constFirst().cursor.block().blockNumber(), 0);
    EXPECT_EQ(marks.constLast().cursor.block().blockNumber(), 7);
    use->click();
    EXPECT_EQ(chosen.count(), 2);
}

TEST_F(NetDetectWindowTest, TwoAnswersOfOneModemAreMarkedApart)
{
    const QString responder = QStringLiteral("127.0.0.1:%1").arg(simulator.discovery().port());
    detector.setDestinations(responder + u',' + responder);
    detector.detect();
    ASSERT_TRUE(test::waitFor([&] { return detector.lineTexts().count(QStringLiteral("CALL: N0CALL")) == 2; }));
    QPlainTextEdit *memo = child<QPlainTextEdit>("Memo1");
    for (int line : {0, 7, 8, 15}) {
        memo->setTextCursor(QTextCursor(memo->document()->findBlockByNumber(line)));
        const QList<QTextEdit::ExtraSelection> marks = memo->extraSelections();
        ASSERT_EQ(marks.size(), 8) << line;
        EXPECT_EQ(marks.constFirst().cursor.block().blockNumber(), line / 8 * 8) << line;
    }
}

// The main window with the discovery: "D" opens it and a chosen modem
// becomes the network link's host and port.
class NetDetectInMainWindowTest : public ::testing::Test
{
protected:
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
    emit window.netDetectWindow().modemChosen(QStringLiteral("127.0.0.1"), simulator.telnetPort());
    EXPECT_EQ(core.link().ModemData.ComLan, clLan);
    EXPECT_EQ(core.link().lanHost(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(core.link().lanPort(), simulator.telnetPort());
    EXPECT_EQ(window.findChild<QLineEdit *>(QStringLiteral("edtLanHost"))->text(), QStringLiteral("127.0.0.1"));

    core.link().connectModem();
    ASSERT_TRUE(test::waitFor([this] { return core.link().isModemOpen(); }));
    emit window.netDetectWindow().modemChosen(QStringLiteral("127.0.0.2"), 4000);
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Please close the modem connection first!")});
    EXPECT_EQ(core.link().lanHost(), QStringLiteral("127.0.0.1"));
    core.link().closeModem();
}

TEST(NetDetectInAppCore, BusyPortLeavesTheRestOfTheProgramWorking)
{
    sim::ModemSimulator simulator;
    startedSimulator(simulator);
    QUdpSocket blocker;
    ASSERT_TRUE(blocker.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    AppCore core(dir.path(), dialogs, std::make_unique<test::FixedPorts>(), loopbackOptions(simulator, blocker.localPort()));
    TfrmMain window(core);
    EXPECT_TRUE(window.netDetectWindow().text().startsWith(
        QStringLiteral("ERR!: UDP port %1 cannot be used: ").arg(blocker.localPort())));
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    core.link().setLanHost(QStringLiteral("127.0.0.1"));
    core.link().setLanPort(simulator.telnetPort());
    core.link().setComLan(clLan);
    core.link().connectModem();
    EXPECT_TRUE(test::waitFor([&core] { return core.link().isModemOpen(); }));
    core.link().closeModem();
}

TEST(NetDetectInAppCore, DestinationComesFromSettingsAndIsKept)
{
    QTemporaryDir dir;
    test::writeFile(dir.filePath(QStringLiteral("settings.ini")), "[MDM]\r\nNetDetectTo=127.0.0.1:4101\r\n");
    test::ScriptedDialogs dialogs;
    NetDetectOptions options;
    options.listenPort = 0;
    options.listenAddress = QHostAddress(QHostAddress::LocalHost);
    {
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
