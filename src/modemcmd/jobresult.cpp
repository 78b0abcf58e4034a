/*
 * Builds the results that runs end with and gives each outcome and cause its fixed word. Both word
 * functions return the last enumerator's word after the switch, so a value outside the enumeration
 * gets that word too.
 */
#include "modemcmd/jobresult.h"

namespace z7 {

JobResult JobResult::done(const QString &job)
{
    // The defaults of a new JobResult are outcome Done, cause None and an empty reason, so only
    // the name has to be set.
    JobResult result;
    result.job = job;
    return result;
}

JobResult JobResult::ended(const QString &job, JobOutcome outcome, JobCause cause, const QString &reason)
{
    JobResult result;
    result.job = job;
    result.outcome = outcome;
    result.cause = cause;
    result.reason = reason;
    return result;
}

QString outcomeWord(JobOutcome outcome)
{
    switch (outcome) {
    case JobOutcome::Done: return QStringLiteral("done");
    case JobOutcome::Stopped: return QStringLiteral("stopped");
    case JobOutcome::Failed: return QStringLiteral("failed");
    case JobOutcome::Refused: break;
    }
    return QStringLiteral("refused");
}

QString causeWord(JobCause cause)
{
    switch (cause) {
    // None is the one cause with an empty word, so a caller that joins words has to expect nothing
    // here.
    case JobCause::None: return {};
    case JobCause::Busy: return QStringLiteral("busy");
    case JobCause::NoModem: return QStringLiteral("no modem");
    case JobCause::WrongModel: return QStringLiteral("wrong model");
    case JobCause::BadInput: return QStringLiteral("bad input");
    case JobCause::LinkLost: return QStringLiteral("link lost");
    case JobCause::TimeOut: return QStringLiteral("time-out");
    case JobCause::ModemRefused: return QStringLiteral("modem refused");
    case JobCause::BadAnswer: return QStringLiteral("bad answer");
    case JobCause::TooMuchData: return QStringLiteral("too much data");
    case JobCause::File: return QStringLiteral("file");
    case JobCause::Interrupted: return QStringLiteral("interrupted");
    case JobCause::Declined: break;
    }
    return QStringLiteral("declined");
}

} // namespace z7
