/*
 * Takes a run of a job from claiming the conversation to announcing its result. enter() opens the
 * session and calls begin() either at once or when the identifier reports a known modem; a failed
 * gate goes to finish() instead. The session pointer and the entry's running job mark a run as
 * going on: both are set in enter() and cleared before the result is announced.
 */
#include "modemcmd/modemjob.h"

#include "core/dialogs.h"
#include "link/modemlink.h"
#include "link/session.h"
#include "modemcmd/identification.h"

namespace z7 {

namespace {
const QString notDetected = QStringLiteral("Modem not detected!");
} // namespace

JobEntry::JobEntry(ModemLink &link, TModemData &record, ModemIdentifier &identifier, Dialogs &dialogs,
                   EventLog &eventLog, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_record(record)
    , m_identifier(identifier)
    , m_dialogs(dialogs)
    , m_eventLog(eventLog)
{
}

void JobEntry::stop(const QString &reason)
{
    m_link.requestJobStop(reason);
}

ModemJob::ModemJob(JobEntry &entry, QObject *parent)
    : QObject(parent)
    , m_entry(entry)
{
}

ModemJob::~ModemJob()
{
    // A job destroyed in mid-run frees the conversation but announces no result. The entry is
    // reset only if it points to this job, so another running job stays registered.
    if (m_entry.m_running == this)
        m_entry.m_running = nullptr;
    if (ModemSession *session = std::exchange(m_session, nullptr))
        session->end();
}

bool ModemJob::refuseWhileRunning()
{
    if (!isRunning())
        return false;
    m_entry.m_dialogs.show(Dialogs::Box::Info, m_entry.m_link.conversation().busyMessage());
    return true;
}

bool ModemJob::enter(const QString &name, Gate gate)
{
    if (refuseWhileRunning())
        return false;
    // The name is set before the session is requested, because a busy refusal already builds its
    // result from it.
    m_name = name;
    ModemSession *session = m_entry.m_link.beginSession(name);
    if (!session) {
        announce(ended(JobOutcome::Refused, JobCause::Busy, m_entry.m_link.conversation().busyMessage()));
        return false;
    }
    // Both are set before the signal, so a directly connected slot already finds this job running.
    m_session = session;
    m_entry.m_running = this;
    emit m_entry.jobStarted(name);
    if (gate == Gate::None) {
        begin();
        return true;
    }
    m_entry.m_identifier.detect(*session, [this](bool detected) {
        if (detected)
            begin();
        else
            finish(gateFailure());
    });
    // True tells only that the conversation was taken; the gate may still fail later and end the
    // run through finish().
    return true;
}

JobResult ModemJob::gateFailure() const
{
    // An interruption is looked at first, as it explains a closed link or missing answers better
    // than the checks below. This reads the session, so it has to run before finish() clears it.
    if (const auto why = m_session->interruption()) {
        switch (*why) {
        case SessionMachine::Interruption::Stop:
            return ended(JobOutcome::Stopped, JobCause::Interrupted, m_session->interruptionReason());
        case SessionMachine::Interruption::Overflow:
            return ended(JobOutcome::Refused, JobCause::TooMuchData, m_session->interruptionReason());
        case SessionMachine::Interruption::LinkLost: break;
        }
    }
    if (!m_session->isModemOpen())
        return ended(JobOutcome::Refused, JobCause::LinkLost, QStringLiteral("the link is not open"));
    if (m_entry.m_identifier.answersMissing())
        return ended(JobOutcome::Refused, JobCause::TimeOut, QStringLiteral("the modem did not answer the identification"));
    return ended(JobOutcome::Refused, JobCause::NoModem, QStringLiteral("no known modem answered"));
}

void ModemJob::finish(JobResult result)
{
    // The session is given up before the announcement, so a slot that hears of the end can start
    // the next run.
    if (ModemSession *session = std::exchange(m_session, nullptr))
        session->end();
    if (m_entry.m_running == this)
        m_entry.m_running = nullptr;
    announce(std::move(result));
}

void ModemJob::finishUnstarted(JobResult result)
{
    announce(std::move(result));
}

void ModemJob::announce(JobResult result)
{
    if (result.job.isEmpty())
        result.job = m_name;
    // Stored before anything is shown or emitted, so lastResult() is already current for the
    // listeners.
    m_result = std::move(result);
    report(m_result);
    emit finished(m_result);
    emit m_entry.jobFinished(m_result);
}

void ModemJob::report(const JobResult &result)
{
    if (result.cause == JobCause::Busy)
        m_entry.m_dialogs.show(Dialogs::Box::Info, result.reason);
    else if (result.noModemFound())
        m_entry.m_dialogs.show(Dialogs::Box::Error, notDetected);
}

} // namespace z7
