#pragma once

#include "cli/exitcode.h"
#include "cli/station.h"

namespace z7::cli {

// The exit code of a job that did not succeed, from what it left behind:
// a stop request first, then the link, a question the command line did not
// answer, a time-out, and otherwise a modem that refused or answered
// wrongly (also one that was not recognised).
ExitCode failureCode(const JobEvidence &evidence, const PolicyDialogs &dialogs);

// What the last line on standard error says about a failure.
QString failureText(const JobEvidence &evidence, const PolicyDialogs &dialogs, const QString &job);

// True when the event log holds a line starting with `prefix` and holding `part`.
bool hasEvent(const JobEvidence &evidence, const QString &prefix, const QString &part = QString());

} // namespace z7::cli
