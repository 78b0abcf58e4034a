#pragma once

#include "cli/exitcode.h"
#include "cli/station.h"

namespace z7::cli {

// The one place that turns the end of a firmware update (its result) into an
// exit code and its message.
struct FlashResult
{
    ExitCode code = ExitCode::Done;
    QString message;
};

FlashResult flashResult(const FirmwareUpdate &update, const QString &imageFile, const JobEvidence &evidence,
                        const PolicyDialogs &dialogs);

} // namespace z7::cli
