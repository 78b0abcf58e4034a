#pragma once

#include "core/progress.h"
#include "firmware/firmwareupdate.h"
#include "link/conversationtrace.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/gatejob.h"
#include "modemcmd/identification.h"
#include "modemcmd/modemdata.h"
#include "modemcmd/modemjob.h"
#include "modemcmd/modemtools.h"
#include "modemlog/logdownload.h"
#include "params/parameteractions.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "params/setfilestore.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace z7 {

class Dialogs;
class EventLog;
struct ParameterDescriptions;

// Whether the PARAMETERS page may open: a KR-330 or a KR-320 must answer.
enum class ParametersAccess { Busy, NotDetected, Unsupported, Allowed };

// One connected modem, without widgets: its link and conversation, its
// record, the gate and every job, and every policy that goes with them (a
// backup before a write and a firmware update, the set file's model check,
// the last read, the conversation trace). The window holds one, z7cli one
// per modem, a test the one it drives; each adds only its views and its way
// of answering questions (its Dialogs).
class Modem : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        QString appDir;                // with a trailing slash: log/ and settings/ are in it
        quint32 idMask = 0;
        quint64 setSeed = 0;
        bool trace = true;             // the conversation trace of each link session in log/
        bool backup = true;            // a backup before every write and firmware update
    };

    Modem(const Setup &setup, const ParameterDescriptions &descriptions, EventLog &eventLog, Dialogs &dialogs,
          QObject *parent = nullptr);
    ~Modem() override;

    const Setup &setup() const { return m_setup; }
    EventLog &eventLog() { return m_eventLog; }
    Dialogs &dialogs() { return m_dialogs; }
    const ParameterDescriptions &descriptions() const { return m_descriptions; }

    ModemLink &link() { return m_link; }
    const ModemLink &link() const { return m_link; }
    // What the last identification and flash information found.
    TModemData &record() { return m_record; }
    const TModemData &record() const { return m_record; }
    ModemIdentifier &identifier() { return m_identifier; }
    // Where every job enters; its stop() ends whichever runs.
    JobEntry &jobs() { return m_jobs; }
    void stopJob(const QString &reason) { m_jobs.stop(reason); }

    CommandListEngine &engine() { return m_engine; }
    // What the command-list batches show on the progress panel.
    JobProgress &batchProgress() { return m_batchProgress; }
    GateJob &gate() { return m_gate; }
    ModemTools &tools() { return m_tools; }
    ModemLogDownload &logDownload() { return m_logDownload; }
    FirmwareUpdate &firmware() { return m_firmware; }
    ParameterTable &table() { return m_table; }
    ParameterExchange &exchange() { return m_exchange; }
    SetFileStore &setFiles() { return m_setFiles; }
    // Reads with unwritten changes asked about, writes after a backup and
    // the model check.
    ParameterActions &parameters() { return m_parameters; }
    // The conversation trace of each link session; none when switched off.
    ConversationTrace *trace() { return m_trace.get(); }
    QString logFolder() const { return m_setup.appDir + QStringLiteral("log/"); }

    // The PARAMETERS page's gate: detects the modem (boxes say when it is
    // busy or none answered) and judges its model.
    void parametersAccess(std::function<void(ParametersAccess)> done);

    // "update firmware": the backup first, then the update; `finished` of
    // firmware() ends it, or firmwareRefused() when no backup could be made.
    void updateFirmware(const QString &imageFile);

signals:
    void firmwareRefused(const JobResult &result);

private:
    Setup m_setup;
    const ParameterDescriptions &m_descriptions;
    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    ModemLink m_link;
    TModemData m_record;
    ModemIdentifier m_identifier;
    JobEntry m_jobs;
    JobProgress m_batchProgress;
    CommandListEngine m_engine;
    GateJob m_gate;
    GateJob m_identify;   // after "con modem" connected
    ModemTools m_tools;
    ModemLogDownload m_logDownload;
    FirmwareUpdate m_firmware;
    ParameterTable m_table;
    ParameterExchange m_exchange;
    SetFileStore m_setFiles;
    ParameterActions m_parameters;
    std::unique_ptr<ConversationTrace> m_trace;
    std::function<void(ParametersAccess)> m_accessDone;
};

} // namespace z7
