#pragma once

#include "modemcmd/jobresult.h"

#include <QObject>
#include <QString>

namespace z7 {

class Dialogs;
class EventLog;
class ModemIdentifier;
class ModemJob;
class ModemLink;
class ModemSession;
struct TModemData;

// The way every job reaches the modem, and what all jobs share: the link,
// the modem's record, the gate, the dialogs and the event log. A job takes
// the conversation here, passes the gate, runs, and ends through the one end
// path; stop() ends whichever job runs through that path.
class JobEntry : public QObject
{
    Q_OBJECT
public:
    JobEntry(ModemLink &link, TModemData &record, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
             QObject *parent = nullptr);

    ModemLink &link() const { return m_link; }
    TModemData &record() const { return m_record; }
    ModemIdentifier &identifier() const { return m_identifier; }
    Dialogs &dialogs() const { return m_dialogs; }
    EventLog &eventLog() const { return m_eventLog; }

    // The job that holds the modem; nullptr while none does.
    ModemJob *running() const { return m_running; }
    // Ends the running job through its end path on its next tick: a stop
    // request reaches the gate, the job's machine or an open question alike.
    void stop(const QString &reason);

signals:
    void jobStarted(const QString &job);
    // Every run of every job ends here once, also one refused at its start.
    void jobFinished(const JobResult &result);

private:
    friend class ModemJob;

    ModemLink &m_link;
    TModemData &m_record;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    ModemJob *m_running = nullptr;
};

// A job on the modem: one run from enter() to finish(), which ends in one
// JobResult. Between the two the job talks to the modem only through its
// session and runs as a state machine on the session's tick.
class ModemJob : public QObject
{
    Q_OBJECT
public:
    enum class Gate {
        Detect,   // connect when closed and identify the modem first
        None      // the job needs no known modem
    };

    bool isRunning() const { return m_session != nullptr; }
    // The name of the running (or last) run.
    const QString &name() const { return m_name; }
    // How the last run ended.
    const JobResult &lastResult() const { return m_result; }

signals:
    // Once per run: also for a run refused at its start (the modem busy),
    // before enter() returns.
    void finished(const JobResult &result);

protected:
    explicit ModemJob(JobEntry &entry, QObject *parent = nullptr);
    ~ModemJob() override;

    // A run of this job is going on: a second start is refused with the busy
    // box and leaves the running one alone (no result is announced for it).
    bool refuseWhileRunning();
    // Takes the conversation as `name`, passes the gate and calls begin().
    // False when another job holds the modem: the run has ended then.
    bool enter(const QString &name, Gate gate = Gate::Detect);
    // The gate has passed (or none was asked for): the job's work starts on
    // session().
    virtual void begin() = 0;
    // The end path: the conversation is free, the result is reported, then
    // announced. Once per run.
    void finish(JobResult result);
    // A run that ends without taking the conversation (nothing to do, or a
    // check before it): reported and announced the same way.
    void finishUnstarted(JobResult result);
    // The views of the result that this job gives: its end line in the event
    // log and its box. By default the modem busy and a gate that found no
    // modem are shown in boxes.
    virtual void report(const JobResult &result);

    ModemSession &session() const { return *m_session; }
    JobEntry &entry() const { return m_entry; }
    // The result of a run whose gate did not pass.
    JobResult gateFailure() const;
    // A result of this run that did not end done.
    JobResult ended(JobOutcome outcome, JobCause cause, const QString &reason) const
    {
        return JobResult::ended(m_name, outcome, cause, reason);
    }

private:
    void announce(JobResult result);

    JobEntry &m_entry;
    ModemSession *m_session = nullptr;
    QString m_name;
    JobResult m_result;
};

} // namespace z7
