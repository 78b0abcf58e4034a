#pragma once

#include "core/busylock.h"
#include "core/eventlog.h"
#include "core/settingsfile.h"
#include "firmware/webupdate.h"
#include "link/portlist.h"
#include "modem/modem.h"
#include "netdetect/netdetector.h"
#include "params/description.h"

#include <QString>

#include <memory>

namespace z7 {

class Dialogs;

// Everything of the program that lives for the whole run and needs no
// window: the modem object, the web update, the network discovery, the
// event log and the busy lock. The main window shows it; tests drive it
// directly.
class AppCore
{
public:
    // Without a port source the system's serial ports are listed. The
    // network discovery listens on UDP port 1101 unless told otherwise and
    // sends where settings.ini says unless the options say it.
    AppCore(QString appDir, Dialogs &dialogs, std::unique_ptr<SerialPortSource> ports = nullptr,
            NetDetectOptions netDetect = {});
    ~AppCore();

    // The first start of a program whose files are kept away from its
    // executable (an installed one keeps them in the user's data folder)
    // says in the event log where they are.
    void noteFirstStart(const QString &executableDir);

    const QString &appDir() const { return m_appDir; }
    QString settingsFile() const { return m_appDir + QStringLiteral("settings.ini"); }
    // settings.ini as it was when the program started.
    const AppSettings &startSettings() const { return m_startSettings; }
    Dialogs &dialogs() { return m_dialogs; }
    EventLog &eventLog() { return m_eventLog; }
    BusyLock &busyLock() { return m_busyLock; }
    const SerialPortSource &portSource() const { return *m_ports; }
    const ParameterDescriptions &descriptions() const { return m_descriptions; }
    // The modem, its link and every job on it.
    Modem &modem() { return *m_modem; }
    WebUpdate &webUpdate() { return m_webUpdate; }
    NetDetector &netDetector() { return m_netDetector; }

private:
    QString m_appDir;
    AppSettings m_startSettings;
    Dialogs &m_dialogs;
    EventLog m_eventLog;
    BusyLock m_busyLock;
    std::unique_ptr<SerialPortSource> m_ports;
    ParameterDescriptions m_descriptions;
    std::unique_ptr<Modem> m_modem;
    WebUpdate m_webUpdate;
    NetDetector m_netDetector;
};

} // namespace z7
