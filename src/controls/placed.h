#pragma once

#include <QRect>
#include <QString>

namespace z7 {

// A control of a fixed layout: its component name as object name and its place.
template<typename Widget>
Widget *named(Widget *widget, const char *name, const QRect &geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace z7
