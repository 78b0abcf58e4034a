/*
 * Turns the end of a firmware update into an exit code and a message. The order of the tests
 * matters: success, then the unanswered date question, then an update without a result, and only
 * what is left goes through codeOf.
 */
#include "cli/flashresult.h"

#include "cli/outcome.h"
#include "firmware/packeddate.h"
#include "firmware/updateresult.h"

namespace z7::cli {

namespace {
ExitCode codeOf(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Done: return ExitCode::Done;
    case UpdateOutcome::Refused:
    case UpdateOutcome::Failed: return ExitCode::Refused;
    case UpdateOutcome::LinkError: return ExitCode::Link;
    case UpdateOutcome::TimedOut: return ExitCode::TimeOut;
    case UpdateOutcome::FileError: return ExitCode::File;
    case UpdateOutcome::Stopped: return ExitCode::Interrupted;
    // flashResult deals with None before it calls codeOf, so this case only completes the switch.
    case UpdateOutcome::None: break;
    }
    return ExitCode::Refused;
}
} // namespace

FlashResult flashResult(const FirmwareUpdate &update, const QString &, const JobEvidence &evidence,
                        const PolicyDialogs &dialogs)
{
    const UpdateResult &result = update.result();
    // Tested first, so a flag noted as missing cannot turn a finished update into a usage error.
    if (result.isDone())
        return {ExitCode::Done, QString()};
    // The date question the command line did not answer stops the update before anything is sent.
    if (dialogs.missingFlags().contains(QStringLiteral("--yes-older")))
        return {ExitCode::Usage,
                QStringLiteral("flash stopped before sending anything: the image is dated %1, the modem's flash %2; "
                               "--yes-older flashes an image that is not newer")
                    .arg(shortDateText(update.fileDate()), shortDateText(update.flashDate()))};
    if (result.outcome == UpdateOutcome::None)   // it never got so far as to end with a result (no modem, busy)
        return {failureCode(evidence, dialogs), failureText(evidence, dialogs, QStringLiteral("flash"))};
    // The word follows the result's kind, while the exit code below follows its outcome.
    const QString how = result.kind() == UpdateResult::Kind::Stopped ? QStringLiteral("stopped") : QStringLiteral("failed");
    QString message = QStringLiteral("flash %1: %2").arg(how, result.details);
    if (!result.meaning.isEmpty())
        message += u' ' + result.meaning;
    return {codeOf(result.outcome), message};
}

} // namespace z7::cli
