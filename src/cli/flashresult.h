#pragma once

#include "cli/exitcode.h"
#include "cli/station.h"

namespace z7::cli {

// The one place that turns the end of a firmware update into an exit code
// and its message. Today the update says how it ended only through its
// event lines and boxes; when it reports a result of its own (done,
// stopped, failed with a reason), this function takes that instead.
struct FlashResult
{
    ExitCode code = ExitCode::Done;
    QString message;
};

FlashResult flashResult(const FirmwareUpdate &update, const QString &imageFile, const JobEvidence &evidence,
                        const PolicyDialogs &dialogs);

} // namespace z7::cli
