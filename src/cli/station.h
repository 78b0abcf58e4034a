#pragma once

#include "cli/options.h"
#include "cli/policydialogs.h"
#include "core/clock.h"
#include "core/eventlog.h"
#include "core/progress.h"
#include "firmware/firmwareupdate.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/modemtools.h"
#include "modemlog/logdownload.h"
#include "params/description.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace z7::cli {

// What settings.ini and the program folder give every modem.
struct StationSettings
{
    quint32 idMask = 0;
    quint64 setSeed = 0;
    QString logFolder;   // with a trailing slash
};

// What a job left behind that decides the exit code, gathered while it runs
// from the link, the boxes and the event log.
struct JobEvidence
{
    bool linkOpened = false;
    bool linkFailed = false;       // the connect failed
    bool linkDropped = false;      // the link closed while the job ran
    bool stopRequested = false;    // a signal asked the job to end
    bool timedOut = false;         // a time-out box, or answers that never came
    bool notDetected = false;      // "Modem not detected!"
    QStringList errors;            // error boxes and error lines, in order
    QStringList infos;             // info boxes, in order
    QStringList events;            // the messages of the event log's other lines, in order

    QString firstError() const { return errors.isEmpty() ? QString() : errors.front(); }
};

// One modem's share of the program, as the window's core puts it together,
// without widgets: the link, the gate, the command-list engine, the jobs,
// the parameter table, the event log and the dialogs that answer from the
// command line. A fleet has one per modem, all on the one event loop.
class ModemStation : public QObject
{
    Q_OBJECT
public:
    ModemStation(const LinkTarget &target, const StationSettings &settings, const ParameterDescriptions &descriptions,
                 AnswerPolicy policy, QObject *parent = nullptr);
    ~ModemStation() override;

    const LinkTarget &target() const { return m_target; }
    const StationSettings &settings() const { return m_settings; }
    const ParameterDescriptions &descriptions() const { return m_descriptions; }

    EventLog eventLog;
    PolicyDialogs dialogs;
    ModemLink link;
    JobProgress batchProgress;
    CommandListEngine engine;
    ModemIdentifier identifier;
    ModemTools tools;
    ModemLogDownload logDownload;
    FirmwareUpdate firmware;
    ParameterTable table;
    ParameterExchange exchange;

    // Starts gathering afresh for the next job.
    void resetEvidence();
    const JobEvidence &evidence() const { return m_evidence; }
    void noteStopRequested() { m_evidence.stopRequested = true; }
    // Closes the link when it is open or opening (the event log says so).
    void closeLink();
    // Closes the link once the modem has answered all it was sent (a job's
    // last words, such as the CRs of an abort, reach it and are answered),
    // at most settleLimitMs after the call (on the link's clock); then `closed`.
    static constexpr int settleLimitMs = 1000;
    void closeWhenSettled(std::function<void()> closed);

signals:
    // A box or an error line of the event log, for standard error.
    void message(const QString &text);

private:
    void boxShown(Dialogs::Box box, const QString &message);
    void eventLine(const QString &line);
    void linkStateChanged(bool open);

    LinkTarget m_target;
    StationSettings m_settings;
    const ParameterDescriptions &m_descriptions;
    JobEvidence m_evidence;
    bool m_closing = false;
    std::unique_ptr<ClockTimer> m_settlePoll;
};

} // namespace z7::cli
