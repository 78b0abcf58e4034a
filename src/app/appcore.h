#pragma once

#include "core/busylock.h"
#include "core/eventlog.h"
#include "core/progress.h"
#include "core/settingsfile.h"
#include "link/conversationtrace.h"
#include "link/modemlink.h"
#include "link/portlist.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/modemtools.h"
#include "modemlog/logdownload.h"
#include "firmware/firmwareupdate.h"
#include "firmware/webupdate.h"
#include "netdetect/netdetector.h"
#include "params/description.h"
#include "params/parameteractions.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "params/setfilestore.h"

#include <QString>

#include <memory>

namespace z7 {

class Dialogs;

// Everything of the program that lives for the whole run and needs no
// window: the subsystems, the event log and the busy lock. The main window
// shows it; tests drive it directly.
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
    ModemLink &link() { return m_link; }
    const SerialPortSource &portSource() const { return *m_ports; }
    CommandListEngine &engine() { return m_engine; }
    // What the command-list batches show on the progress panel.
    JobProgress &batchProgress() { return m_batchProgress; }
    ModemIdentifier &identifier() { return m_identifier; }
    ModemTools &modemTools() { return m_tools; }
    ModemLogDownload &logDownload() { return m_logDownload; }
    FirmwareUpdate &firmwareUpdate() { return m_firmwareUpdate; }
    WebUpdate &webUpdate() { return m_webUpdate; }
    const DescriptionIndex &descriptions() const { return m_descriptions.index; }
    ModemServices modemServices();
    ParameterTable &parameterTable() { return m_parameterTable; }
    ParameterExchange &parameterExchange() { return m_exchange; }
    SetFileStore &setFiles() { return m_setFiles; }
    // Read with unwritten changes asked about, writes after a backup.
    ParameterActions &parameterActions() { return m_parameterActions; }
    // The conversation trace of each link session; none when settings.ini
    // says Trace=0.
    ConversationTrace *trace() { return m_trace.get(); }
    QString traceFolder() const { return m_appDir + QStringLiteral("log/"); }
    NetDetector &netDetector() { return m_netDetector; }

private:
    QString m_appDir;
    AppSettings m_startSettings;
    Dialogs &m_dialogs;
    EventLog m_eventLog;
    BusyLock m_busyLock;
    std::unique_ptr<SerialPortSource> m_ports;
    ModemLink m_link;
    JobProgress m_batchProgress;
    CommandListEngine m_engine;
    ModemIdentifier m_identifier;
    ModemTools m_tools;
    ModemLogDownload m_logDownload;
    FirmwareUpdate m_firmwareUpdate;
    WebUpdate m_webUpdate;
    ParameterDescriptions m_descriptions;
    ParameterTable m_parameterTable;
    ParameterExchange m_exchange;
    SetFileStore m_setFiles;
    ParameterActions m_parameterActions;
    std::unique_ptr<ConversationTrace> m_trace;
    NetDetector m_netDetector;
};

} // namespace z7
