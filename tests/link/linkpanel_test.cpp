/*
 * Runs the connection panel with a real link object and looks at both: settings put into the panel
 * have to reach the link, and the state of the link has to show in the controls. Child controls
 * are fetched by object name, and dialogs are scripted, so an error box can be counted rather than
 * answered. Where a real connection is needed, a small telnet server on the local host plays the
 * modem. The port list is filled before settings are applied, because a stored selection is looked
 * up in it.
 */
#include "core/busylock.h"
#include "core/eventlog.h"
#include "core/settingsfile.h"
#include "controls/mybutton.h"
#include "controls/numberedit.h"
#include "link/linkpanel.h"
#include "link/modemlink.h"
#include "modemsim/telnetserver.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class LinkPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.fillComPortList({QStringLiteral("/dev/ttyS0 / Serial port"), QStringLiteral("COM7 / USB> Adapter")});
        // isVisible is true for a child just when its window is shown too, so the visibility
        // checks need this.
        panel.show();
    }
    template<typename T>
    T *child(const char *name) { return panel.findChild<T *>(QLatin1String(name)); }

    // link keeps company with log and dialogs, and panel with link, busy and dialogs; declared in
    // this order, the panel is destroyed before what it was given.
    EventLog log;
    test::ScriptedDialogs dialogs;
    BusyLock busy;
    ModemLink link{log, dialogs};
    LinkPanel panel{link, busy, dialogs};
};

TEST_F(LinkPanelTest, KindSelectorShowsTheMatchingControls)
{
    AppSettings settings;
    settings.comLan = 1;
    panel.applySettings(settings);
    EXPECT_EQ(link.comLan(), clLan);
    EXPECT_TRUE(child<QLineEdit>("edtLanHost")->isVisible());
    EXPECT_TRUE(child<TMyButton>("mbtnNetDetect")->isVisible());
    EXPECT_FALSE(child<QComboBox>("cbxCom")->isVisible());
    EXPECT_EQ(link.lanHost(), factoryLanHost);
    EXPECT_EQ(link.lanPort(), 3000);

    // Choosing in the selector acts on the link at once, without applySettings.
    child<QComboBox>("cbxComLan")->setCurrentIndex(0);
    EXPECT_EQ(link.comLan(), clCom);
    EXPECT_TRUE(child<QComboBox>("cbxCom")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("edtLanHost")->isVisible());
}

TEST_F(LinkPanelTest, UnknownKindLeavesNoSelectionAndHidesBoth)
{
    AppSettings settings;
    // Neither 0 for the serial port nor 1 for the network.
    settings.comLan = 5;
    panel.applySettings(settings);
    EXPECT_EQ(link.comLan(), clNil);
    EXPECT_FALSE(child<QComboBox>("cbxCom")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("edtLanHost")->isVisible());
}

TEST_F(LinkPanelTest, SelectionComesBackByDevicePathThenByComNumberElseFirst)
{
    AppSettings settings;
    settings.comDevice = QStringLiteral("/dev/ttyS0");
    // Path and number name different entries, and the path wins. Once it is reset the number 7
    // finds COM7, and the number 9, which is not in the list, falls back to the first entry.
    settings.comPort = 7;
    panel.applySettings(settings);
    EXPECT_EQ(panel.selectedComPortName(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(link.serialPort(), QStringLiteral("/dev/ttyS0"));

    settings.comDevice.reset();
    panel.applySettings(settings);
    EXPECT_EQ(panel.selectedComPortNumber(), 7);
    EXPECT_EQ(link.serialPort(), QStringLiteral("COM7"));

    settings.comPort = 9;
    panel.fillComPortList({QStringLiteral("/dev/ttyS0 / Serial port"), QStringLiteral("COM7 / USB> Adapter")});
    panel.applySettings(settings);
    EXPECT_EQ(panel.selectedComPortName(), QStringLiteral("/dev/ttyS0"));
    AppSettings saved;
    panel.collectSettings(saved);
    // A device path has no COM number, so -1 is saved and the path alone identifies the port next
    // time.
    EXPECT_EQ(saved.comPort, -1);
    EXPECT_EQ(saved.comDevice, QStringLiteral("/dev/ttyS0"));
}

TEST_F(LinkPanelTest, ConModemFollowsTheLinkIncludingAPeerThatLeaves)
{
    sim::TelnetServer server;
    // Port 0 lets the system choose a free port, which server.port() then reports.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    AppSettings settings;
    settings.comLan = 1;
    settings.lanHost = QStringLiteral("127.0.0.1");
    settings.lanPort = server.port();
    panel.applySettings(settings);
    auto *conModem = child<TMyButton>("mbtnConModem");
    auto *tools = child<TMyButton>("mbtnModemTools");
    EXPECT_FALSE(tools->isVisible());

    conModem->click();
    ASSERT_TRUE(test::waitFor([&] { return link.isModemOpen(); }));
    EXPECT_TRUE(conModem->isDown());
    EXPECT_TRUE(tools->isVisible());
    EXPECT_FALSE(child<QComboBox>("cbxComLan")->isEnabled());

    // The link can be open before the server has taken the connection from its queue; without this
    // wait there might be no client to disconnect.
    ASSERT_TRUE(test::waitFor([&] { return server.hasClient(); }));
    // The far end hangs up, with no click on the panel, and the controls must still go back to
    // their closed state.
    server.disconnectClient();
    ASSERT_TRUE(test::waitFor([&] { return !conModem->isDown(); }));
    EXPECT_FALSE(tools->isVisible());
    EXPECT_TRUE(child<QComboBox>("cbxComLan")->isEnabled());
}

// A page button takes no focus: the gate connects while the port field is
// still being edited, so its text reaches the link unchecked by the field.
TEST_F(LinkPanelTest, PortBeingEditedIsNeverUsedOutsideTheRange)
{
    sim::TelnetServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QSignalSpy clients(&server, &sim::TelnetServer::clientConnected);
    AppSettings settings;
    settings.comLan = 1;
    settings.lanHost = QStringLiteral("127.0.0.1");
    panel.applySettings(settings);
    auto *port = child<TNumberEdit>("nedtLanPort");
    port->setFocus();
    for (const char *typed : {"0", "99999", ""}) {
        SCOPED_TRACE(typed);
        // Error boxes add up, so they are cleared to count just those of this round.
        dialogs.boxes.clear();
        port->selectAll();
        QTest::keyClick(port, Qt::Key_Delete);
        QTest::keyClicks(port, QLatin1String(typed));
        ASSERT_EQ(port->text(), QLatin1String(typed));
        // Called on the link itself, so the field keeps the focus and its text is still
        // unfinished. The number must be refused, not cut to 16 bits, where 99999 would become
        // 34463.
        link.connectModem();
        EXPECT_FALSE(link.isModemOpen());
        ASSERT_EQ(dialogs.texts(QStringLiteral("error")).size(), 1);
        EXPECT_TRUE(dialogs.texts(QStringLiteral("error")).first().contains(QStringLiteral("not between 1 and 65535")));
    }
    // The last round left the field empty, so these keys make up the whole number.
    QTest::keyClicks(port, QString::number(server.port()));
    link.connectModem();
    EXPECT_TRUE(test::waitFor([&] { return link.isModemOpen(); }));
    ASSERT_TRUE(test::waitFor([&] { return server.hasClient(); }));
    EXPECT_EQ(clients.count(), 1);
}

TEST_F(LinkPanelTest, PortOutsideTheRangeInSettingsGivesTheDefault)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("settings.ini"));
    for (const char *stored : {"-1", "0", "65536", "99999", ""}) {
        SCOPED_TRACE(stored);
        test::writeFile(name, QByteArray("[MDM]\r\nComLan=1\r\nLanPort=") + stored + "\r\n");
        // A valid value that differs from the default goes in first, so the 3000 below must come
        // from applySettings and not from what the field held before.
        child<TNumberEdit>("nedtLanPort")->setValue(1234);
        panel.applySettings(loadSettings(name));
        EXPECT_EQ(child<TNumberEdit>("nedtLanPort")->text(), QStringLiteral("3000"));
        EXPECT_EQ(link.lanPort(), 3000);
    }
}

// The lock acts on whether the button is enabled, which is separate from whether it is shown: with
// the link closed it stays hidden throughout.
TEST_F(LinkPanelTest, BusyLockDisablesModemTools)
{
    busy.setLocked(true);
    EXPECT_FALSE(child<TMyButton>("mbtnModemTools")->isEnabled());
    busy.setLocked(false);
    EXPECT_TRUE(child<TMyButton>("mbtnModemTools")->isEnabled());
}

} // namespace
} // namespace z7
