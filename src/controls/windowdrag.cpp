/*
 * Moves a window along with the mouse, through the window system on Wayland and otherwise through
 * an application-wide event filter. The filter object is a child of the window, and its object
 * name is the mark by which isWindowDragActive() finds a running drag. That mark also keeps a
 * second drag of the same window from starting.
 */
#include "controls/windowdrag.h"

#include "core/drawing.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace z7 {

namespace {

const char *const followerName = "z7WindowDrag";

// Follows the mouse until a button is released. It watches the events of the
// whole application, because the mouse events of a drag go to the widget
// that was pressed, not to the window.
class DragFollower : public QObject
{
public:
    // The offset keeps the grabbed point under the mouse: a frame at (100,50) pressed at (130,60)
    // gives (30,10), so the mouse at (200,100) puts the frame at (170,90).
    DragFollower(QWidget *window, const QPoint &globalPress, int snapDistance)
        : QObject(window)
        , m_window(window)
        , m_offset(globalPress - window->frameGeometry().topLeft())
        , m_snap(snapDistance)
    {
        setObjectName(QLatin1String(followerName));
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(event);
            if (move->buttons() == Qt::NoButton) {   // the release went elsewhere
                finish();
                return false;
            }
            follow(move->globalPosition().toPoint());
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            follow(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
            finish();
            return true;
        }
        return false;
    }

private:
    void finish()
    {
        // deleteLater() acts once control is back in the event loop. Clearing the name now lets a
        // new drag start before then.
        qApp->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

    void follow(const QPoint &global)
    {
        QPoint at = global - m_offset;
        if (m_snap > 0) {
            // The screen under the mouse sets the edges; between screens there is none, and the
            // window's own screen serves.
            const QScreen *screen = QGuiApplication::screenAt(global);
            if (screen == nullptr)
                screen = m_window->screen();
            if (screen != nullptr)
                at = snapToEdges(QRect(at, m_window->frameGeometry().size()), screen->availableGeometry(), m_snap);
        }
        if (at != m_window->frameGeometry().topLeft())
            m_window->move(at);
    }

    QWidget *m_window;
    QPoint m_offset;
    int m_snap;
};

bool programPlacesWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

void startWindowDrag(QWidget *widget, const QPoint &globalPress, int snapDistance)
{
    QWidget *window = widget->window();
    if (isWindowDragActive(window))
        return;
    if (!programPlacesWindows()) {
        // Without a window handle, or when the system declines, the follower below takes over.
        if (QWindow *handle = window->windowHandle(); handle != nullptr && handle->startSystemMove())
            return;
    }
    new DragFollower(window, globalPress, snapDistance);
}

bool isWindowDragActive(const QWidget *window)
{
    return window->findChild<QObject *>(QLatin1String(followerName), Qt::FindDirectChildrenOnly) != nullptr;
}

} // namespace z7
