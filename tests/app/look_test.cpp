// The main window as an operator and an assistive tool meet it: dragging by
// the title bar with any mouse button, snapping to the screen edges, and the
// names and roles of its owner-drawn controls.
#include "app/appcore.h"
#include "app/frmmain.h"
#include "app/titlebar.h"
#include "controls/windowdrag.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"

#include <QAccessible>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

class MainWindowLookTest : public ::testing::Test
{
protected:
    // Presses `button` at `local` on `target`, moves the mouse by `delta` in
    // two steps and releases it there.
    void drag(QWidget *target, QPoint local, Qt::MouseButton button, QPoint delta)
    {
        // The global start point is taken once, before the window moves. Later positions are
        // counted from it, since mapping again would include the distance already dragged.
        const QPointF global = target->mapToGlobal(QPointF(local));
        // A press names its button and also lists it among those held. The moves below name none
        // but list it as held, and the release names it with none held.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(local), global, button, button, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event can live on the stack and the effect
        // can be checked right away.
        QApplication::sendEvent(target, &press);
        // Halved as floating point: a delta of (25, 30) gives (12.5, 15), with nothing lost to
        // rounding here.
        const QPointF half = global + QPointF(delta) / 2;
        QMouseEvent move1(QEvent::MouseMove, QPointF(local), half, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(target, &move1);
        const QPointF end = global + QPointF(delta);
        QMouseEvent move2(QEvent::MouseMove, QPointF(local), end, Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(target, &move2);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(local), end, button, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    // Gives null when no child has that name, so names from a table are checked before use.
    QWidget *child(const char *name) { return window.findChild<QWidget *>(QLatin1String(name)); }

    QTemporaryDir dir;
    test::ScriptedDialogs dialogs;
    AppCore core{dir.path(), dialogs, std::make_unique<test::FixedPorts>()};
    TfrmMain window{core};
};

TEST_F(MainWindowLookTest, TitleBarDragsWithAnyMouseButton)
{
    const QRect screen = window.screen()->availableGeometry();
    // Keeps the right edge out of the result: dragged to x 65 the window ends at 65 + 697 = 762,
    // at least 35 pixels short of a screen 797 wide, so it cannot snap there.
    ASSERT_GE(screen.width(), 697 + 100);
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // Each button starts from the same place, so a drag that failed cannot shift the next one.
        window.move(screen.left() + 40, screen.top() + 60);
        drag(child("mpnlHeaser"), QPoint(300, 15), button, QPoint(25, 30));
        // 40 + 25 = 65 and 60 + 30 = 90, counted from the screen's top-left corner.
        EXPECT_EQ(window.pos(), QPoint(screen.left() + 65, screen.top() + 90)) << "button " << button;
        // The release must have ended the drag, or the next button would meet one still running.
        EXPECT_FALSE(isWindowDragActive(&window));
    }
    // The title text drags too.
    window.move(screen.left() + 40, screen.top() + 60);
    // The delta is negative in x: 40 - 7 = 33, and 60 + 11 = 71.
    drag(child("htmLblPrgName"), QPoint(5, 5), Qt::RightButton, QPoint(-7, 11));
    EXPECT_EQ(window.pos(), QPoint(screen.left() + 33, screen.top() + 71));
}

TEST_F(MainWindowLookTest, WindowSnapsToScreenEdgesWithinTenPixels)
{
    // The available area leaves out panels and docks, and its corner need not be (0, 0), so
    // positions are counted from it.
    const QRect screen = window.screen()->availableGeometry();
    struct Case
    {
        QPoint delta;      // from (40, 60)
        QPoint expected;   // relative to the screen's top-left
    };
    // The x at which the window's right edge touches the screen's. On a screen 1280 wide it is
    // 583; the last case then drags by 535 to x 575, 8 short, and must end at 583.
    const int rightmost = screen.width() - 697;
    const Case cases[] = {
        {{-30, 0}, {0, 60}},                      // left edge 10 away: snaps
        {{-29, 0}, {11, 60}},                     // 11 away: stays
        {{-35, -55}, {0, 0}},                     // both edges
        {{-50, 0}, {0, 60}},                      // 10 beyond the edge: pulled back
        {{rightmost - 40 - 8, 0}, {rightmost, 60}},   // right edge
    };
    for (const Case &c : cases) {
        // Every case starts from (40, 60) again, which is what the deltas are counted from.
        window.move(screen.topLeft() + QPoint(40, 60));
        drag(child("mpnlHeaser"), QPoint(300, 15), Qt::LeftButton, c.delta);
        EXPECT_EQ(window.pos(), screen.topLeft() + c.expected) << c.delta.x() << "," << c.delta.y();
    }
}

TEST_F(MainWindowLookTest, ButtonsOnTheTitleBarDoNotDrag)
{
    // The same mouse buttons do drag when pressed on the bar itself, so an unmoved window shows
    // that these controls keep the press from it.
    window.move(40, 60);
    drag(child("mbtnClose"), QPoint(5, 5), Qt::RightButton, QPoint(25, 30));
    drag(child("mbtnMin"), QPoint(5, 5), Qt::MiddleButton, QPoint(25, 30));
    EXPECT_EQ(window.pos(), QPoint(40, 60));
    EXPECT_FALSE(isWindowDragActive(&window));
}

TEST_F(MainWindowLookTest, ADragWhoseReleaseWentElsewhereEndsAtTheNextMove)
{
    window.move(40, 60);
    QWidget *bar = child("mpnlHeaser");
    // The events are built by hand here because drag() always sends the release.
    const QPointF global = bar->mapToGlobal(QPointF(300, 15));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(300, 15), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    ASSERT_TRUE(isWindowDragActive(&window));
    // A move with no button held is the only sign that the release went to another window.
    QMouseEvent hover(QEvent::MouseMove, QPointF(300, 15), global + QPointF(50, 50), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(bar, &hover);
    EXPECT_FALSE(isWindowDragActive(&window));
    // The 50 pixels of that move must be dropped, not applied before the drag ends.
    EXPECT_EQ(window.pos(), QPoint(40, 60));
}

TEST_F(MainWindowLookTest, OwnerDrawnButtonsHaveNamesAndRoles)
{
    struct Expected
    {
        const char *objectName;
        QString name;
        // True just for TERMINAL, the page shown at the start.
        bool checked;
    };
    const Expected buttons[] = {
        {"mbtnTerm", QStringLiteral("TERMINAL"), true},     {"mbtnPara", QStringLiteral("PARAMETERS"), false},
        {"mbtnTools", QStringLiteral("FIRMWARE"), false},   {"mbtnLog", QStringLiteral("LOG"), false},
        {"mbtnInfo", QStringLiteral("Info"), false},        {"mbtnMin", QStringLiteral("Minimize"), false},
        {"mbtnClose", QStringLiteral("Close"), false},      {"mbtnConModem", QStringLiteral("con modem"), false},
        {"mbtnNetDetect", QStringLiteral("D"), false},
    };
    for (const Expected &e : buttons) {
        // Adds the object name to a failure message, since all controls share the same checks.
        SCOPED_TRACE(e.objectName);
        QWidget *widget = child(e.objectName);
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), e.name);
        // The state is a bit field, so it is turned into a bool before the comparison.
        EXPECT_EQ(bool(iface->state().checked), e.checked);
    }
    // "con modem" is a toggle button.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(child("mbtnConModem"))->state().checkable);

    // Checked outside the table because its role is not that of a button.
    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(child("mpbarDoCmdList"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->role(), QAccessible::ProgressBar);
}

TEST_F(MainWindowLookTest, PageButtonsPressThroughAccessibility)
{
    QAccessibleInterface *log = QAccessible::queryAccessibleInterface(child("mbtnLog"));
    log->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The page may change only after doAction has returned, so the checks of the pressed state
    // wait for it.
    ASSERT_TRUE(test::waitFor([&] { return window.currentPageName() == QStringLiteral("tabLog"); }));
    EXPECT_TRUE(log->state().checked);
    // The page buttons exclude each other: pressing LOG must release TERMINAL for an assistive
    // tool as well.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(child("mbtnTerm"))->state().checked);
}

} // namespace
} // namespace z7
