// The about window: the splash at start, later showings from "Info" (modal)
// and from the title icon (not modal), and what it says.
#include "app/appcore.h"
#include "app/frminfo.h"
#include "app/frmmain.h"
#include "controls/mypanel.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "version.h"

#include <QAccessible>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class AboutWindowTest : public ::testing::Test
{
protected:
    // The anchor gets its geometry here because showSplash places the window by it.
    AboutWindowTest()
    {
        anchor.setGeometry(100, 50, 697, 637);
    }

    // Clicks where the named part lies, on whatever widget the mouse would
    // reach there.
    void click(const char *name)
    {
        // An ASSERT in a helper leaves only the helper, so the calling test goes on after a failed
        // lookup.
        auto *part = info.findChild<QWidget *>(QLatin1String(name));
        ASSERT_NE(part, nullptr) << name;
        const QPoint at = part->mapTo(&info, QPoint(5, 5));
        // childAt returns the innermost visible child at that point. If a label or picture covers
        // the named part, the cover gets the click, as it would from a real mouse.
        QWidget *target = info.childAt(at);
        ASSERT_NE(target, nullptr) << name;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&info, at));
    }

    QWidget anchor{nullptr, Qt::Window | Qt::FramelessWindowHint};
    TfrmInfo info{&anchor};
};

TEST_F(AboutWindowTest, SplashSitsOnTheBottomRightCornerAndFadesInTo225)
{
    info.showSplash(anchor);
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.size(), QSize(298, 179));
    // Right edge 100 + 697 = 797 less the width 298 gives x 499; bottom edge 50 + 637 = 687 less
    // the height 179 gives y 508.
    EXPECT_EQ(info.pos(), QPoint(100 + 697 - 298, 50 + 637 - 179));
    EXPECT_EQ(info.alphaBlendValue(), 0);
    // Each step adds 25, so the ninth reaches 225. The two extra steps check that the value stays
    // there instead of running on to 250.
    for (const int expected : {25, 50, 75, 100, 125, 150, 175, 200, 225, 225, 225}) {
        info.fadeStep();
        EXPECT_EQ(info.alphaBlendValue(), expected);
    }
    // 225 / 255 is about 0.882; the tolerance leaves room for rounding in the window system.
    EXPECT_NEAR(info.windowOpacity(), 225 / 255.0, 0.01);
}

TEST_F(AboutWindowTest, ClicksAreIgnoredDuringTheSplashAndCloseItLater)
{
    info.showSplash(anchor);
    ASSERT_TRUE(info.isSplashRunning());
    for (const char *name : {"MyPanel2", "hlblVerInf", "Image1"})
        click(name);
    EXPECT_TRUE(info.isVisible());

    info.endSplash();
    EXPECT_FALSE(info.isVisible());
    EXPECT_FALSE(info.isSplashRunning());

    // The panel, the label and the picture each close it now.
    for (const char *name : {"MyPanel2", "hlblVerInf", "Image1"}) {
        // Shown anew in each round, because the click of the round before has closed it.
        info.showAbout(false);
        ASSERT_TRUE(info.isVisible());
        click(name);
        EXPECT_FALSE(info.isVisible()) << name;
    }
}

TEST_F(AboutWindowTest, LaterShowingsKeepTheStartUpPlaceAndOpacity)
{
    info.showSplash(anchor);
    // Nine steps of 25 bring the splash to its full 225 before it ends.
    for (int tick = 0; tick < 9; ++tick)
        info.fadeStep();
    info.endSplash();
    const QPoint startUpPlace = info.pos();

    // Placed by the moved anchor, the window would now land at (409, 468), so an unchanged
    // position shows that the start-up place was kept.
    anchor.move(10, 10);
    info.showAbout(true);
    EXPECT_EQ(info.pos(), startUpPlace);
    EXPECT_EQ(info.alphaBlendValue(), 225);
    EXPECT_EQ(info.windowModality(), Qt::ApplicationModal);
    click("MyPanel2");
    EXPECT_FALSE(info.isVisible());

    // A showing that is not modal after a modal one checks that the modality is set anew each time
    // and does not stick.
    info.showAbout(false);
    EXPECT_EQ(info.windowModality(), Qt::NonModal);
    EXPECT_EQ(info.pos(), startUpPlace);
}

TEST_F(AboutWindowTest, ShowingItWhileVisibleOnlyBringsItToTheFront)
{
    info.showSplash(anchor);
    // The modal request must not take effect on the visible splash: it stays not modal and its run
    // goes on.
    info.showAbout(true);   // "Info" during the splash
    EXPECT_TRUE(info.isVisible());
    EXPECT_TRUE(info.isSplashRunning());
    EXPECT_EQ(info.windowModality(), Qt::NonModal);
}

TEST_F(AboutWindowTest, TextNamesTheRunningVersionAndTheProduct)
{
    EXPECT_TRUE(info.labelText().isEmpty());   // built when shown
    info.showAbout(false);
    const QString text = info.labelText();
    EXPECT_TRUE(text.contains(QStringLiteral("Version ") + QLatin1String(programVersion)));
    EXPECT_TRUE(text.contains(QStringLiteral("<span style=\"color:#FF0000;\">Z7</span>korvel Modem Configuration Tool")));
    EXPECT_TRUE(text.contains(QStringLiteral("font-family:Arial; font-size:8pt;")));
    EXPECT_TRUE(text.contains(QStringLiteral("font-size:10pt; font-weight:bold; font-style:italic;")));
    EXPECT_EQ(info.findChild<QLabel *>(QStringLiteral("hlblVerInf"))->geometry(), QRect(6, 78, 286, 83));
}

TEST(AboutWindowSplash, HidesItselfAndStopsItsTicks)
{
    QWidget anchor(nullptr, Qt::Window | Qt::FramelessWindowHint);
    anchor.setGeometry(0, 0, 697, 637);
    // The second argument replaces the default used by the fixture above, and this test lets the
    // splash run out by itself.
    TfrmInfo info(&anchor, 300);
    info.showSplash(anchor);
    ASSERT_TRUE(test::waitFor([&] { return !info.isVisible(); }));
    EXPECT_FALSE(info.isSplashRunning());
    // Nothing here calls fadeStep(), so a value above 0 shows that the window's own ticks did the
    // fading.
    EXPECT_GT(info.alphaBlendValue(), 0);
    info.showAbout(false);
    // With the splash over, a click has to close the window again, just as after an explicit
    // endSplash().
    QTest::mouseClick(info.findChild<QWidget *>(QStringLiteral("MyPanel2")), Qt::LeftButton);
    EXPECT_FALSE(info.isVisible());
}

std::unique_ptr<SerialPortSource> noPorts()
{
    return std::make_unique<test::FixedPorts>();
}

class AboutFromMainWindowTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so about is already set. The splash has to be
    // over first: showAbout on a visible splash leaves it not modal, and the modality checks would
    // fail.
    AboutFromMainWindowTest() { about->endSplash(); }

    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    // Order matters: the core uses dir and dialogs, and the window refers to the core. Members are
    // destroyed in reverse, so the window goes first.
    AppCore core{dir.path(), dialogs, noPorts()};
    TfrmMain window{core};
    TfrmInfo *about = attachAboutWindow(window);
};

TEST_F(AboutFromMainWindowTest, InfoPressedThroughAccessibilityOpensItModal)
{
    // Another page than the starting one is chosen, so the test can tell that Info leaves page and
    // pressed button alone.
    window.clickPageButton(TfrmMain::PageButton::Log);
    QAccessibleInterface *info = QAccessible::queryAccessibleInterface(window.findChild<QWidget *>(QStringLiteral("mbtnInfo")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(QAccessible::Name), QStringLiteral("Info"));
    info->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The press need not have taken effect when doAction returns, hence the wait.
    ASSERT_TRUE(test::waitFor([&] { return about->isVisible(); }));
    EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window.currentPageName(), QStringLiteral("tabLog"));
    EXPECT_TRUE(window.isPageButtonDown(TfrmMain::PageButton::Log));
}

TEST_F(AboutFromMainWindowTest, TitleIconOpensItNotModal)
{
    QTest::mouseClick(window.findChild<QWidget *>(QStringLiteral("imgMainIcon")), Qt::LeftButton);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
}

} // namespace
} // namespace z7
