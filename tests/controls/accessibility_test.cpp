// What screen readers and UI automation see of the owner-drawn controls, and
// that they can press the buttons.
#include "controls/mybutton.h"
#include "controls/mypanel.h"
#include "controls/myprogressbar.h"
#include "support/testutil.h"

#include <QAccessible>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace z7 {
namespace {

// Qt builds the interface on the first query, caches it with the widget and owns it, so callers
// hold a bare pointer and must not delete it. The result is null when Qt finds nothing to describe
// the widget.
QAccessibleInterface *accessible(QWidget &widget)
{
    return QAccessible::queryAccessibleInterface(&widget);
}

// One row of the table: setup changes a fresh button captioned "read parameters", and the last
// three fields are what the interface must then report.
struct ButtonCase
{
    const char *name;
    std::function<void(TMyButton &)> setup;
    QString accessibleName;
    bool checkable;
    bool checked;
};

// A button counts as checkable in two ways: setChecker(true), or being shown down. Being down
// counts only while the down state is painted, so with setPaintDown(false) the same setDown(true)
// leaves a plain push button.
const ButtonCase buttonCases[] = {
    {"plain button", [](TMyButton &) {}, QStringLiteral("read parameters"), false, false},
    {"checker, up", [](TMyButton &b) { b.setChecker(true); }, QStringLiteral("read parameters"), true, false},
    {"checker, down",
     [](TMyButton &b) {
         b.setChecker(true);
         b.setDown(true);
     },
     QStringLiteral("read parameters"), true, true},
    {"page button shown down", [](TMyButton &b) { b.setDown(true); }, QStringLiteral("read parameters"), true, true},
    {"down but not painted is a plain button",
     [](TMyButton &b) {
         b.setPaintDown(false);
         b.setDown(true);
     },
     QStringLiteral("read parameters"), false, false},
    {"own accessible name wins", [](TMyButton &b) { b.setAccessibleName(QStringLiteral("Minimize")); },
     QStringLiteral("Minimize"), false, false},
    {"a glyph button is named by its tool tip",
     [](TMyButton &b) {
         // The test constructs each button with a caption, and it has to be emptied before the
         // tool tip can serve as the name.
         b.setCaption(QString());
         b.setToolTip(QStringLiteral("Modem Net Detect..."));
     },
     QStringLiteral("Modem Net Detect..."), false, false},
};

TEST(ControlsAccessibility, ButtonsArePushButtonsNamedByTheirCaption)
{
    for (const ButtonCase &c : buttonCases) {
        // Puts the row's name into each failure message. A failing ASSERT leaves the whole test,
        // so the rows after it are not tried.
        SCOPED_TRACE(c.name);
        TMyButton button(QStringLiteral("read parameters"));
        c.setup(button);
        QAccessibleInterface *iface = accessible(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(iface->text(QAccessible::Name), c.accessibleName);
        // The state members are one-bit fields of a wide integer; bool() brings both sides of the
        // comparison to the same type.
        EXPECT_EQ(bool(iface->state().checkable), c.checkable);
        EXPECT_EQ(bool(iface->state().checked), c.checked);
        ASSERT_NE(iface->actionInterface(), nullptr);
        // The action offered has to fit the state reported: the page button shown down never had
        // setChecker called, yet it must offer toggle, not press.
        const QString action = c.checkable ? QAccessibleActionInterface::toggleAction()
                                           : QAccessibleActionInterface::pressAction();
        EXPECT_TRUE(iface->actionInterface()->actionNames().contains(action));
    }
}

// The name must come from the caption as it is now, not from the one given to the constructor.
TEST(ControlsAccessibility, NameFollowsTheCaption)
{
    TMyButton button(QStringLiteral("con modem"));
    button.setCaption(QStringLiteral("close modem"));
    EXPECT_EQ(accessible(button)->text(QAccessible::Name), QStringLiteral("close modem"));
}

TEST(ControlsAccessibility, PressActionClicksLikeTheMouse)
{
    TMyButton button(QStringLiteral("write parameters"));
    // The spy records only signals sent after it is connected, so it has to exist before the first
    // action.
    QSignalSpy clicked(&button, &TMyButton::clicked);
    accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // Waits for the count instead of reading it at once, so the test holds whether the click comes
    // inside doAction or later from the event loop.
    ASSERT_TRUE(test::waitFor([&] { return clicked.count() == 1; }));

    // A checker toggles through the same action; a disabled button ignores it.
    TMyButton toggle(QStringLiteral("con modem"));
    toggle.setChecker(true);
    accessible(toggle)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_TRUE(test::waitFor([&] { return toggle.isDown(); }));
    EXPECT_TRUE(accessible(toggle)->state().checked);

    button.setEnabled(false);
    EXPECT_FALSE(accessible(button)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // A click that must not come cannot be waited for. The button is enabled and pressed once more
    // to have something to wait for: one click from the start and one from here make 2, and the
    // press made while disabled would have made it 3.
    button.setEnabled(true);
    accessible(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::waitFor([&] { return clicked.count() == 2; }));
    EXPECT_EQ(clicked.count(), 2);   // only the press made while enabled
}

TEST(ControlsAccessibility, ProgressBarReportsItsValue)
{
    TMyProgressBar bar;
    bar.resize(237, 12);
    bar.setAccessibleName(QStringLiteral("Transfer 99 modem parameters..."));
    bar.setMaximum(99);
    // 33 of 99 is 33.3 percent, reported as text without the fraction. The value interface gives
    // the raw position instead, with the range 0 to 99.
    bar.setPosition(33);
    QAccessibleInterface *iface = accessible(bar);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::ProgressBar);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Transfer 99 modem parameters..."));
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("33%"));
    QAccessibleValueInterface *value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 33);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 99);
    // 80 lies within 0 to 99, so it is not the range that keeps the position at 33.
    value->setCurrentValue(80);   // it shows progress, it takes none
    EXPECT_EQ(bar.position(), 33);
}

TEST(ControlsAccessibility, PanelsAreNamedPanesAndClickableOnesAreButtons)
{
    TMyPanel panel;
    panel.setCaption(QStringLiteral("LINK"));
    EXPECT_EQ(accessible(panel)->role(), QAccessible::Pane);
    EXPECT_EQ(accessible(panel)->text(QAccessible::Name), QStringLiteral("LINK"));
    // Even a panel that cannot be clicked has an action interface; it just does not list the press
    // action.
    EXPECT_FALSE(accessible(panel)->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    // This panel has no caption, so its name can come only from setAccessibleName.
    // setClickable(true) is what turns the role from pane into button.
    TMyPanel clickable;
    clickable.setClickable(true);
    clickable.setAccessibleName(QStringLiteral("Close"));
    QSignalSpy clicked(&clickable, &TMyPanel::clicked);
    QAccessibleInterface *iface = accessible(clickable);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Close"));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(test::waitFor([&] { return clicked.count() == 1; }));
}

} // namespace
} // namespace z7
