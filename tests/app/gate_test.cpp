/*
 * Drives the way from the PARAMETERS button to a filled parameter table, with a simulated modem
 * and a clock the tests advance themselves. A click starts the check of the modem; when it is
 * accepted the page opens and the read begins, holding the busy lock until it ends. Since time
 * moves only through runUntil, each test clicks, runs the clock until a condition holds and then
 * looks at the page, the dialogs and the bytes the modem received. Faults and identity are set on
 * the modem before the click they are to affect.
 */
#include "app/appcore.h"
#include "app/frmmain.h"
#include "core/settingsfile.h"
#include "controls/mybutton.h"
#include "params/paraedit.h"
#include "params/parameterspage.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/simmodemonclock.h"
#include "terminal/terminalpage.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using Page = TfrmMain::PageButton;

// The PARAMETERS page button with the network link set to a simulated modem
// straight behind it on the hand-driven clock.
class ParametersGateOnClockTest : public ::testing::Test
{
protected:
    // The order is fixed: the settings must be on disk before the core is made, and the modem is
    // attached to the core's link before the window exists.
    void SetUp() override
    {
        AppSettings settings;
        settings.comLan = 1;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = 23;
        saveSettings(dir.filePath(QStringLiteral("settings.ini")), settings);
        core = std::make_unique<AppCore>(dir.path(), dialogs, std::make_unique<test::FixedPorts>());
        side.attach(core->modem().link());
        window = std::make_unique<TfrmMain>(*core);
    }

    bool runUntil(const std::function<bool()> &condition, test::ClockMs limit = test::ClockMs{5000})
    {
        // The limit is in clock milliseconds; false means the condition did not come true within
        // it.
        return side.runUntil(condition, limit);
    }
    bool readEnded()
    {
        // Both must hold: no command exchange is running and nobody has the lock. Either alone
        // could be true while the read is still being wound up.
        return runUntil([this] { return !core->modem().exchange().isRunning() && !core->busyLock().isLocked(); },
                        test::ClockMs{20000});
    }

    QTemporaryDir dir;
    test::SimModemSideOnClock side;
    // These two are references into side, so side has to be declared before them.
    sim::SimModem &modem = side.modem;
    const QByteArray &modemReceived = side.received;
    test::ScriptedDialogs dialogs;
    std::unique_ptr<AppCore> core;
    std::unique_ptr<TfrmMain> window;
};

TEST_F(ParametersGateOnClockTest, Kr330ConnectsAndOpensThePage)
{
    QSignalSpy opened(window.get(), &TfrmMain::parametersPageOpened);
    window->clickPageButton(Page::Parameters);
    // Waits for the signal and not for the lock, so the test goes on at the moment the page opens,
    // while the read is still to come.
    ASSERT_TRUE(runUntil([&] { return opened.count() == 1; }, test::ClockMs{20000}));
    EXPECT_TRUE(core->modem().link().isModemOpen());
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabPara"));
    EXPECT_EQ(opened.count(), 1);
    // Entering the page reads the parameters at once.
    EXPECT_TRUE(core->busyLock().isLocked());
    EXPECT_TRUE(runUntil([&] { return !core->busyLock().isLocked(); }, test::ClockMs{20000}));
    EXPECT_EQ(core->modem().table().rowCount(), 99);
    // An accepted modem must bring no message at all.
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST_F(ParametersGateOnClockTest, TheEditorOpensOnTheRowAskedForAndWalksTheTablesSelection)
{
    window->clickPageButton(Page::Parameters);
    // The rows must have been read before one of them can be selected.
    ASSERT_TRUE(runUntil([&] { return !core->busyLock().isLocked(); }, test::ClockMs{20000}));
    auto *page = window->findChild<ParametersPage *>();
    ASSERT_NE(page, nullptr);
    page->tableView().selectRow(1);
    // Emits the page's own signal in place of the user's gesture, so the test covers the window's
    // answer to it.
    emit page->editRequested(page->selectedRow());
    TfrmParaEdit &editor = window->paraEdit();
    ASSERT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BKchr"));
    editor.findChild<TMyButton *>(QStringLiteral("mbtnNext"))->click();
    // Next moves the table's selection from row 1 to row 2, and the editor follows it from BKchr
    // to BRightn.
    EXPECT_EQ(page->selectedRow(), 2);
    EXPECT_EQ(editor.commandLine(), QStringLiteral("BRightn"));
}

TEST_F(ParametersGateOnClockTest, Kr310IsRefusedAndTheTerminalComesBack)
{
    // Set before the click, because the check asks the modem who it is.
    modem.identity.modelLetter = 'K';
    // Leaves the starting page first; otherwise ending on tabTerm would not show that the window
    // went back to it.
    window->clickPageButton(Page::Log);
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(runUntil([&] { return !dialogs.boxes.isEmpty(); }, test::ClockMs{20000}));
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")),
              QStringList{QStringLiteral("This feature only supported by our Z7korvel modems!")});
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabTerm"));
    EXPECT_TRUE(window->isPageButtonDown(Page::Terminal));
}

TEST_F(ParametersGateOnClockTest, NoModemLeavesThePageButPressesTheButton)
{
    // The modem stays attached but gives no answer to the version query, so the check has to give
    // up.
    modem.faults.silentCommands = {"VER ##"};
    window->clickPageButton(Page::Log);
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(runUntil([&] { return !dialogs.boxes.isEmpty(); }, test::ClockMs{20000}));
    EXPECT_EQ(dialogs.texts(QStringLiteral("error")), QStringList{QStringLiteral("Modem not detected!")});
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabLog"));
    // The page and the pressed button differ on purpose here: LOG is still shown while PARAMETERS
    // is down.
    EXPECT_TRUE(window->isPageButtonDown(Page::Parameters));
}

TEST_F(ParametersGateOnClockTest, PressedAgainDuringTheReadOnlyShowsThePage)
{
    window->clickPageButton(Page::Parameters);
    // Ten of the 99 rows means the read is surely under way and far from its end.
    ASSERT_TRUE(runUntil([&] { return core->modem().table().rowCount() >= 10; }));
    window->clickPageButton(Page::Log);
    window->clickPageButton(Page::Parameters);
    EXPECT_EQ(window->currentPageName(), QStringLiteral("tabPara"));
    ASSERT_TRUE(readEnded());
    EXPECT_EQ(core->modem().table().rowCount(), 99);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    // One request for this parameter over the whole test shows that the second press started no
    // second read.
    EXPECT_EQ(modemReceived.count("\x1bPAC S 0\r"), 1);
    EXPECT_EQ(modemReceived.count("\x1bVER ##\r"), 2);   // the page's gate (which connected) and the read's own
}

TEST_F(ParametersGateOnClockTest, KeysTypedDuringTheReadNeverReachTheModem)
{
    window->clickPageButton(Page::Parameters);
    ASSERT_TRUE(runUntil([&] { return core->modem().table().rowCount() >= 10; }));
    // The sent-byte count is compared without running the clock in between, so the read itself
    // cannot change it.
    const qint64 sent = core->modem().link().txBytes();
    window->terminalPage().mimTermNewTextInput(QStringLiteral("~"));
    // Character 3 is what Ctrl+C sends.
    window->terminalPage().mimTermCtrlKeyPress(QChar(3));
    EXPECT_EQ(core->modem().link().txBytes(), sent);
    ASSERT_TRUE(readEnded());
    EXPECT_EQ(core->modem().table().rowCount(), 99);
    // Once the read has ended, keys go out again.
    window->terminalPage().mimTermNewTextInput(QStringLiteral("ANotch\r"));
    ASSERT_TRUE(runUntil([&] { return modemReceived.endsWith("ANotch\r"); }));
    // Looks through everything received, also after the read, so keys that were held back and sent
    // later would show up too.
    EXPECT_FALSE(modemReceived.contains('~'));
    EXPECT_FALSE(modemReceived.contains('\x03'));
}

} // namespace
} // namespace z7
