#include "cli/flashresult.h"

#include "cli/outcome.h"
#include "firmware/imagecheck.h"
#include "firmware/packeddate.h"

namespace z7::cli {

namespace {
bool imageRefused(const JobEvidence &evidence, const QString &imageFile)
{
    for (FirmwareImage::Check check : {FirmwareImage::Check::WrongExtension, FirmwareImage::Check::CannotOpen,
                                       FirmwareImage::Check::InvalidTimeStamp}) {
        if (evidence.errors.contains(FirmwareImage::errorText(check, imageFile)))
            return true;
    }
    return evidence.errors.contains(QStringLiteral("The firmware file could not be read!\n\r") + imageFile);
}
} // namespace

FlashResult flashResult(const FirmwareUpdate &update, const QString &imageFile, const JobEvidence &evidence,
                        const PolicyDialogs &dialogs)
{
    const QString job = QStringLiteral("flash");
    const bool written = hasEvent(evidence, QStringLiteral("FIRMWARE UPDATE: "), QStringLiteral(" written in "));
    if (written)
        return {ExitCode::Done, QString()};
    if (!evidence.stopRequested && !evidence.linkFailed && !evidence.linkDropped && imageRefused(evidence, imageFile))
        return {ExitCode::File, failureText(evidence, dialogs, job)};
    FlashResult result{failureCode(evidence, dialogs), failureText(evidence, dialogs, job)};
    if (dialogs.missingFlags().contains(QStringLiteral("--yes-older")))
        result.message = QStringLiteral("flash stopped before sending anything: the image is dated %1, the modem's "
                                        "flash %2; --yes-older flashes an image that is not newer")
                             .arg(shortDateText(update.fileDate()), shortDateText(update.flashDate()));
    return result;
}

} // namespace z7::cli
