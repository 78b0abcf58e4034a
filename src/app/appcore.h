#pragma once

#include "app/busylock.h"
#include "app/eventlog.h"

#include <QString>

namespace z7 {

class Dialogs;

// Everything of the program that lives for the whole run and needs no
// window: the subsystems, the event log and the busy lock. The main window
// shows it; tests drive it directly.
class AppCore
{
public:
    AppCore(QString appDir, Dialogs &dialogs);

    const QString &appDir() const { return m_appDir; }
    Dialogs &dialogs() { return m_dialogs; }
    EventLog &eventLog() { return m_eventLog; }
    BusyLock &busyLock() { return m_busyLock; }

private:
    QString m_appDir;
    Dialogs &m_dialogs;
    EventLog m_eventLog;
    BusyLock m_busyLock;
};

} // namespace z7
