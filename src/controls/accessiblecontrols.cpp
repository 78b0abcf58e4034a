/*
 * Adapts the owner-drawn button, panel and progress bar to Qt's accessibility interfaces. Qt hands
 * an object to controlsFactory, and the wrapper it gets back answers queries by reading the
 * control through widget(), so no control state is copied. Requests travel the other way: doAction
 * queues the control's own click(), the same method its mouse handling uses. The notify functions
 * announce changes, after which a tool may query the wrapper again, so a control has to store its
 * new name or state before it notifies.
 */
#include "controls/accessiblecontrols.h"

#include "controls/mybutton.h"
#include "controls/mypanel.h"
#include "controls/myprogressbar.h"

#include <QAccessibleWidget>
#include <QMetaObject>

namespace z7 {

namespace {

// The name an owner-drawn control reports: what the program set as its
// accessible name, else its caption, else its tool tip.
QString nameOf(const QWidget *widget, const QString &caption)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (!caption.isEmpty())
        return caption;
    // May still be empty when nothing was set. The progress bar passes an empty caption, so it
    // goes from its accessible name straight to the tool tip.
    return widget->toolTip();
}

QString descriptionOf(const QWidget *widget)
{
    return widget->accessibleDescription().isEmpty() ? widget->toolTip() : widget->accessibleDescription();
}

// Presses run after the accessibility call has returned, as QPushButton's do,
// so that a click which opens a window or waits for the modem never blocks
// the assistive tool.
template <typename Control>
void pressLater(Control *control)
{
    // The control is the context object of the queued call: if it is destroyed before the event
    // loop gets there, Qt drops the call and the captured pointer is not used. click() checks the
    // enabled state again, as it may have changed meanwhile.
    QMetaObject::invokeMethod(control, [control] { control->click(); }, Qt::QueuedConnection);
}

class AccessibleButton : public QAccessibleWidget
{
public:
    explicit AccessibleButton(TMyButton *button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    // The static cast relies on controlsFactory, which creates this wrapper after qobject_cast has
    // confirmed the type.
    TMyButton *button() const { return static_cast<TMyButton *>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(button(), button()->caption());
        if (t == QAccessible::Description)
            return descriptionOf(button());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Asked anew at each query, since staysDown() can change. A checker that is up gives
        // checkable without checked; a plain button painted down gives both; one that is down with
        // paintDown off gives neither.
        s.checkable = button()->staysDown();
        s.checked = button()->staysDown() && button()->isDown();
        s.pressed = button()->isHeld();
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << (button()->staysDown() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        if (!button()->isEnabled())
            return;
        // Both names are accepted whatever actionNames() offered last, because the button may have
        // turned into a toggle or back since the tool read the list. Either way the result is one
        // click().
        if (action == pressAction() || action == toggleAction())
            pressLater(button());
        else
            QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

class AccessiblePanel : public QAccessibleWidget
{
public:
    explicit AccessiblePanel(TMyPanel *panel)
        : QAccessibleWidget(panel, panel->isClickable() ? QAccessible::Button : QAccessible::Pane)
    {
    }

    TMyPanel *panel() const { return static_cast<TMyPanel *>(widget()); }

    // Overrides the role given to the base constructor, which is fixed at creation, so that a
    // panel made clickable afterwards is reported as a button.
    QAccessible::Role role() const override
    {
        return panel()->isClickable() ? QAccessible::Button : QAccessible::Pane;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(panel(), panel()->caption());
        if (t == QAccessible::Description)
            return descriptionOf(panel());
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (panel()->isClickable() && panel()->isEnabled())
            names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &action) override
    {
        // A press on a panel that can't be clicked ends here instead of reaching the base class.
        // Other actions, such as setting the focus, are passed on.
        if (action == pressAction()) {
            if (panel()->isClickable() && panel()->isEnabled())
                pressLater(panel());
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString &) const override { return {}; }
};

class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit AccessibleProgressBar(TMyProgressBar *bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    {
    }

    TMyProgressBar *bar() const { return static_cast<TMyProgressBar *>(widget()); }

    void *interface_cast(QAccessible::InterfaceType t) override
    {
        // With two base classes the value interface lies at a different address than the first
        // base. The caller turns the void pointer straight back into a QAccessibleValueInterface,
        // so the cast must happen here; returning plain this would give the wrong address.
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(bar(), QString());
        if (t == QAccessible::Value)
            return bar()->percentText();
        if (t == QAccessible::Description)
            return descriptionOf(bar());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // Matches setCurrentValue(), which ignores its argument.
        s.readOnly = true;
        return s;
    }

    QVariant currentValue() const override { return bar()->position(); }
    void setCurrentValue(const QVariant &) override {}  // shows progress, takes no input
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }
};

// The class name key is ignored: qobject_cast also accepts subclasses of the three controls. The
// returned wrapper belongs to Qt's accessibility cache.
QAccessibleInterface *controlsFactory(const QString &, QObject *object)
{
    if (auto *button = qobject_cast<TMyButton *>(object))
        return new AccessibleButton(button);
    if (auto *bar = qobject_cast<TMyProgressBar *>(object))
        return new AccessibleProgressBar(bar);
    if (auto *panel = qobject_cast<TMyPanel *>(object))
        return new AccessiblePanel(panel);
    // Null tells Qt that this factory doesn't handle the object, so it can go on to others.
    return nullptr;
}

} // namespace

void installControlsAccessibility()
{
    // The initializer of a local static runs once, on the first call, even with several threads.
    // The bool exists just to give that initializer something to return.
    static const bool installed = [] {
        QAccessible::installFactory(controlsFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void notifyAccessibleNameChanged(QWidget *widget)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void notifyAccessibleStateChanged(QWidget *widget, bool checked, bool pressed)
{
    if (!QAccessible::isActive())
        return;
    // These bits say which states changed, not their new values. A button going up passes checked
    // = true as well, and the tool then reads the actual value from state().
    QAccessible::State changed;
    changed.checked = checked;
    changed.pressed = pressed;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void notifyAccessibleValueChanged(QWidget *widget, int value)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

} // namespace z7
