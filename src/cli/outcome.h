#pragma once

#include "cli/exitcode.h"
#include "cli/policydialogs.h"
#include "modemcmd/jobresult.h"

class QJsonObject;

namespace z7::cli {

// The exit code of a job's result: 0 done; 1 the modem refused, answered
// wrongly, was not found or the input was refused; 2 a question the command
// line lacked the flag for stopped it; 3 the link; 4 a time-out; 5 a file;
// 6 busy or interrupted.
ExitCode exitCodeOf(const JobResult &result, const PolicyDialogs &dialogs);

// The last line on standard error for a result that is not done, as
// `command` ("write") says it.
QString failureText(const JobResult &result, const PolicyDialogs &dialogs, const QString &command);

// The result as --json gives it: job, outcome, cause, reason, the modem's
// text and what the job did.
QJsonObject resultJson(const JobResult &result);

} // namespace z7::cli
