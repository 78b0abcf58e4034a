#include "app/appcore.h"
#include "app/frmmain.h"
#include "core/settingsfile.h"
#include "controls/mybutton.h"
#include "modemsim/modemsimulator.h"
#include "params/paraedit.h"
#include "params/parameterspage.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "terminal/terminalpage.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using Page = TfrmMain::PageButton;

// The PARAMETERS page button with the network link set to a simulated modem.
class ParametersGateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(simulator.startTelnet());
        AppSettings settings;
        settings.comLan = 1;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = simulator.telnetPort();
        saveSettings(dir.filePath(QStringLiteral("settings.ini")), settings);
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>());
        window = std::make_unique<TfrmMain>(*core);
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { modemReceived += bytes; });
    }

    bool readEnded()
    {
        return test::waitFor([this] { return !core->parameterExchange().isRunning() && !core->busyLock().isLocked(); }, 20000);
    }

    QTemporaryDir dir;
    sim::ModemSimulator simulator;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
    QByteArray modemReceived;
};

TEST_F(ParametersGateTest, Kr330ConnectsAndOpensThePage)
{
    QSignalSpy opened(window.get(), &TfrmMain::parametersPageOpened);
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(test::waitFor([&] { return opened.count() == 1; }, 20000));
    EXPECT_TRUE(core->link().isModemOpen());
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabPara"));
    EXPECT_EQ(opened.count(), 1);
    // Entering the page reads the parameters at once.
    EXPECT_TRUE(core->busyLock().isLocked());
    EXPECT_TRUE(test::waitFor([&] { return !core->busyLock().isLocked(); }, 20000));
    EXPECT_EQ(core->parameterTable().rowCount(), 99);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST_F(ParametersGateTest, TheEditorOpensOnTheRowAskedForAndWalksTheTablesSelection)
{
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(test::waitFor([&] { return !core->busyLock().isLocked(); }, 20000));
    auto *page = window->findChild<ParametersPage *>();
    ASSERT_NE(page, nullptr);
    page->tableView().selectRow(1);
    emit page->editRequested(page->selectedRow());
    TfrmParaEdit &editor = window->paraEdit();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BKchr"));
    editor.findChild<TMyButton *>(QStringLiteral("mbtnNext"))->click();
    EXPECT_EQ(page->selectedRow(), 2);
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BRightn"));
}

TEST_F(ParametersGateTest, Kr310IsRefusedAndTheTerminalComesBack)
{
    simulator.modem().identity.modelLetter = 'K';
    window->clickPageButton(Page::Log);
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(test::waitFor([&] { return !dialogs.boxes.isEmpty(); }, 20000));
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("This feature only supported by our Z7korvel modems!")});
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabTerm"));
    EXPECT_TRUE(window->isPageButtonDown(Page::Terminal));
}

TEST_F(ParametersGateTest, NoModemLeavesThePageButPressesTheButton)
{
    simulator.modem().faults.silentCommands = {"VER ##"};
    window->clickPageButton(Page::Log);
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(test::waitFor([&] { return !dialogs.boxes.isEmpty(); }, 20000));
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Modem not detected!")});
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabLog"));
    EXPECT_TRUE(window->isPageButtonDown(Page::Parameters));
}

TEST_F(ParametersGateTest, PressedAgainDuringTheReadOnlyShowsThePage)
{
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(test::waitFor([&] { return core->parameterTable().rowCount() >= 10; }));
    window->clickPageButton(Page::Log);
    window->clickPageButton(Page::Parameters);
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabPara"));
    ASSERT_TRUE(readEnded());
    EXPECT_EQ(core->parameterTable().rowCount(), 99);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_EQ(modemReceived.count("\x1bPAC S 0\r"), 1);
    EXPECT_EQ(modemReceived.count("\x1bVER ##\r"), 2);   // the page's gate (which connected) and the read's own
}

TEST_F(ParametersGateTest, KeysTypedDuringTheReadNeverReachTheModem)
{
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(test::waitFor([&] { return core->parameterTable().rowCount() >= 10; }));
    const qint64 sent = core->link().ModemData.intTxBytes;
    window->terminalPage().mimTermNewTextInput(QStringLiteral("~"));
    window->terminalPage().mimTermCtrlKeyPress(QChar(3));
    EXPECT_EQ(core->link().ModemData.intTxBytes, sent);
    ASSERT_TRUE(readEnded());
    EXPECT_EQ(core->parameterTable().rowCount(), 99);
    // Once the read has ended, keys go out again.
    window->terminalPage().mimTermNewTextInput(QStringLiteral("ANotch\r"));
    ASSERT_TRUE(test::waitFor([&] { return modemReceived.endsWith("ANotch\r"); }));
    EXPECT_FALSE(modemReceived.contains('~'));
    EXPECT_FALSE(modemReceived.contains('\x03'));
}

} // namespace
} // namespace z7
