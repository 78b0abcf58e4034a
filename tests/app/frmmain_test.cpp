/*
 * Checks the main window from outside: its start state, page switching, the progress panel, the
 * event log view and the title text, then how settings pass from one run to the next. The first
 * fixture holds one core and one window for the whole test. The second builds them on request, so
 * a test can prepare or inspect settings.ini around a run. Both share a fixed list of two serial
 * ports, and the window always works on a core that must outlive it.
 */
#include "app/appcore.h"
#include "app/eventlogview.h"
#include "app/frmmain.h"
#include "app/progresspanel.h"
#include "app/titlebar.h"
#include "core/settingsfile.h"
#include "link/linkpanel.h"
#include "support/fixedports.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using Page = TfrmMain::PageButton;

// The order counts: the first entry is the one chosen without settings, and index 1 in the port
// box is /dev/ttyUSB0.
std::unique_ptr<SerialPortSource> twoPorts()
{
    return std::make_unique<test::FixedPorts>(
        QList<SerialDeviceInfo>{{QStringLiteral("/dev/ttyS0"), QStringLiteral("SER"), QStringLiteral("Serial port"), {}},
                                {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("USB"), QStringLiteral("FT232R"), {}}});
}

class MainWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    AppCore core{dir.path(), dialogs, twoPorts()};
    TfrmMain window{core};
};

TEST_F(MainWindowTest, StartsFramelessOnTheTerminalPage)
{
    EXPECT_EQ(window.size(), QSize(697, 637));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.currentPageName(), QStringLiteral("tabTerm"));
    EXPECT_TRUE(window.isPageButtonDown(Page::Terminal));
    EXPECT_FALSE(window.isPageButtonDown(Page::Log));
    // Creating the core and window on an empty folder is enough to make these subfolders; the test
    // does nothing else.
    for (const char *sub : {"log", "webupdate", "settings"})
        EXPECT_TRUE(QDir(dir.filePath(QLatin1String(sub))).exists()) << sub;
}

TEST_F(MainWindowTest, PageButtonsShowTheirPageAndPressedState)
{
    window.clickPageButton(Page::Log);
    EXPECT_EQ(window.currentPageName(), QStringLiteral("tabLog"));
    EXPECT_TRUE(window.isPageButtonDown(Page::Log));
    EXPECT_FALSE(window.isPageButtonDown(Page::Terminal));
    window.clickPageButton(Page::Firmware);
    EXPECT_EQ(window.currentPageName(), QStringLiteral("tabUpdateFw"));
    EXPECT_FALSE(window.isPageButtonDown(Page::Log));
}

TEST_F(MainWindowTest, InfoAsksForTheAboutWindowAndChangesNothing)
{
    QSignalSpy about(&window, &TfrmMain::aboutRequested);
    window.clickPageButton(Page::Log);
    window.clickPageButton(Page::Info);
    ASSERT_EQ(about.count(), 1);
    // The spy keeps the arguments of each emission as QVariants; the first at(0) picks the
    // emission, the second its argument.
    EXPECT_TRUE(about.at(0).at(0).toBool());
    EXPECT_EQ(window.currentPageName(), QStringLiteral("tabLog"));
    EXPECT_TRUE(window.isPageButtonDown(Page::Log));
}

TEST_F(MainWindowTest, ProgressPanelIsHiddenAndCentred)
{
    const ProgressPanel &panel = window.progressPanel();
    EXPECT_TRUE(panel.isHidden());
    EXPECT_EQ(panel.size(), QSize(258, 85));
    // With whole-number halves this is x = 348 - 129 = 219 and y = 318 - 42 = 276.
    EXPECT_EQ(panel.pos(), QPoint(697 / 2 - 258 / 2, 637 / 2 - 85 / 2));
}

TEST_F(MainWindowTest, EventLogLinesReachTheLogPage)
{
    core.eventLog().addEventError(QStringLiteral("something failed"));
    // Has to hold before the next line, since item(0) is null in an empty list.
    ASSERT_EQ(window.eventLogView().count(), 1);
    EXPECT_EQ(window.eventLogView().item(0)->text(), core.eventLog().lines().constFirst());
}

TEST(TitleBar, TitleHasRedZ7AndTheVersion)
{
    // titleHtml is static, so neither a core nor a window is needed.
    const QString html = TitleBar::titleHtml(QStringLiteral("1.2.3"));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#FF0000;\">Z7<")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#000000;\">config<")));
    EXPECT_TRUE(html.contains(QStringLiteral("(1.2.3)")));
    EXPECT_TRUE(html.contains(QStringLiteral("color:#808080")));
}

} // namespace
} // namespace z7

namespace z7 {
namespace {

class MainWindowSettingsTest : public ::testing::Test
{
protected:
    // A program start: the core reads settings.ini, the window shows it.
    std::unique_ptr<TfrmMain> openWindow()
    {
        // The new core is built before the assignment destroys the old one. A window of an earlier
        // run must be gone by then, as it refers to the old core.
        coreOfRun = std::make_unique<AppCore>(dir.path(), dialogs, twoPorts());
        return std::make_unique<TfrmMain>(*coreOfRun);
    }
    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    // Stays after the window is closed, so a test can still ask it for the settings path and the
    // event log.
    std::unique_ptr<AppCore> coreOfRun;
};

TEST_F(MainWindowSettingsTest, WithoutSettingsTheSerialLinkAndFirstPortAreChosen)
{
    auto window = openWindow();
    EXPECT_EQ(coreOfRun->modem().link().comLan(), clCom);
    EXPECT_EQ(window->linkPanel().selectedComPortName(), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(coreOfRun->modem().link().lanPort(), 3000);
    EXPECT_EQ(window->statusDataText(), QStringLiteral("TX:0   RX:0"));
}

TEST_F(MainWindowSettingsTest, ChoicesSurviveARestart)
{
    {
        // The inner block ends this window's life before the second openWindow() replaces the core
        // under it.
        auto window = openWindow();
        window->findChild<QComboBox *>(QStringLiteral("cbxCom"))->setCurrentIndex(1);
        window->move(40, 50);
        window->close();
    }
    // Read straight from the file, so the test sees what the first run stored and not what is
    // still in memory.
    const AppSettings saved = loadSettings(coreOfRun->settingsFile());
    EXPECT_EQ(saved.comDevice, QStringLiteral("/dev/ttyUSB0"));
    // The port is stored by its device name; the number stays at -1.
    EXPECT_EQ(saved.comPort, -1);
    auto window = openWindow();
    EXPECT_EQ(window->linkPanel().selectedComPortName(), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(window->pos(), QPoint(40, 50));
}

TEST_F(MainWindowSettingsTest, AnUnwritableSettingsFileDoesNotKeepTheWindowOpen)
{
    // A folder cannot be opened for writing as a file, so saving fails whatever the rights of the
    // user running the test.
    QDir().mkpath(dir.filePath(QStringLiteral("settings.ini")));   // a folder in the file's place
    auto window = openWindow();
    window->show();
    EXPECT_TRUE(window->close());
    // Guards last() below, which must not be called on an empty list.
    ASSERT_FALSE(coreOfRun->eventLog().lines().isEmpty());
    EXPECT_TRUE(test::eventMessages(coreOfRun->eventLog()).last().startsWith(QStringLiteral("1Settings not saved: ")));
}

} // namespace
} // namespace z7
