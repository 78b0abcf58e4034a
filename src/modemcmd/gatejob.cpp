/*
 * Runs a check with no work of its own: once begun, it finishes as done at once. In quiet mode a
 * busy modem becomes an error line, and other results are not reported here.
 */
#include "modemcmd/gatejob.h"

#include "core/eventlog.h"
#include "link/modemlink.h"

namespace z7 {

GateJob::GateJob(JobEntry &entry, QObject *parent)
    : ModemJob(entry, parent)
{
}

bool GateJob::check(const QString &job)
{
    return enter(job);
}

void GateJob::begin()
{
    finish(JobResult::done(name()));
}

void GateJob::report(const JobResult &result)
{
    if (!m_quiet) {
        ModemJob::report(result);
        return;
    }
    if (result.cause == JobCause::Busy)
        entry().eventLog().addEventError(QStringLiteral("%1: not started, the modem is busy (%2)")
                                             .arg(result.job, entry().link().conversation().job()));
}

} // namespace z7
