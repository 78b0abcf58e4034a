#include "core/busylock.h"
#include "core/eventlog.h"
#include "core/settingsfile.h"
#include "controls/mybutton.h"
#include "link/linkpanel.h"
#include "link/modemlink.h"
#include "modemsim/telnetserver.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class LinkPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.fillComPortList({QStringLiteral("/dev/ttyS0 / Serial port"), QStringLiteral("COM7 / USB> Adapter")});
        panel.show();
    }
    template<typename T>
    T *child(const char *name) { return panel.findChild<T *>(QLatin1String(name)); }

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
    EXPECT_EQ(link.ModemData.ComLan, clLan);
    EXPECT_TRUE(child<QLineEdit>("edtLanHost")->isVisible());
    EXPECT_TRUE(child<TMyButton>("mbtnNetDetect")->isVisible());
    EXPECT_FALSE(child<QComboBox>("cbxCom")->isVisible());
    EXPECT_EQ(link.lanHost(), factoryLanHost);
    EXPECT_EQ(link.lanPort(), 3000);

    child<QComboBox>("cbxComLan")->setCurrentIndex(0);
    EXPECT_EQ(link.ModemData.ComLan, clCom);
    EXPECT_TRUE(child<QComboBox>("cbxCom")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("edtLanHost")->isVisible());
}

TEST_F(LinkPanelTest, UnknownKindLeavesNoSelectionAndHidesBoth)
{
    AppSettings settings;
    settings.comLan = 5;
    panel.applySettings(settings);
    EXPECT_EQ(link.ModemData.ComLan, clNil);
    EXPECT_FALSE(child<QComboBox>("cbxCom")->isVisible());
    EXPECT_FALSE(child<QLineEdit>("edtLanHost")->isVisible());
}

TEST_F(LinkPanelTest, SelectionComesBackByDevicePathThenByComNumberElseFirst)
{
    AppSettings settings;
    settings.comDevice = QStringLiteral("/dev/ttyS0");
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
    EXPECT_EQ(saved.comPort, -1);
    EXPECT_EQ(saved.comDevice, QStringLiteral("/dev/ttyS0"));
}

TEST_F(LinkPanelTest, ConModemFollowsTheLinkIncludingAPeerThatLeaves)
{
    sim::TelnetServer server;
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
    ASSERT_TRUE(link.isModemOpen());
    EXPECT_TRUE(conModem->isDown());
    EXPECT_TRUE(tools->isVisible());
    EXPECT_FALSE(child<QComboBox>("cbxComLan")->isEnabled());

    ASSERT_TRUE(test::waitFor([&] { return server.hasClient(); }));
    server.disconnectClient();
    ASSERT_TRUE(test::waitFor([&] { return !conModem->isDown(); }));
    EXPECT_FALSE(tools->isVisible());
    EXPECT_TRUE(child<QComboBox>("cbxComLan")->isEnabled());
}

TEST_F(LinkPanelTest, BusyLockDisablesModemTools)
{
    busy.setLocked(true);
    EXPECT_FALSE(child<TMyButton>("mbtnModemTools")->isEnabled());
    busy.setLocked(false);
    EXPECT_TRUE(child<TMyButton>("mbtnModemTools")->isEnabled());
}

} // namespace
} // namespace z7
