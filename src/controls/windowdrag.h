#pragma once

#include <QPoint>

class QWidget;

namespace z7 {

// Drags the widget's window with the mouse until the button that started the
// drag is released. Where the program may place its own windows (X11, any
// platform but Wayland) it moves the window itself and, with a snap distance,
// pulls each window edge that comes within that many pixels of a screen edge
// onto it. Elsewhere it asks the window system to move the window.
void startWindowDrag(QWidget *widget, const QPoint &globalPress, int snapDistance = 0);

// True while a drag started by startWindowDrag follows the mouse.
bool isWindowDragActive(const QWidget *window);

} // namespace z7
