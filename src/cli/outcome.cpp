#include "cli/outcome.h"

namespace z7::cli {

ExitCode failureCode(const JobEvidence &evidence, const PolicyDialogs &dialogs)
{
    if (evidence.stopRequested)
        return ExitCode::Interrupted;
    if (evidence.linkFailed || evidence.linkDropped)
        return ExitCode::Link;
    if (!dialogs.unknownQuestions().isEmpty() || !dialogs.missingFlags().isEmpty())
        return ExitCode::Usage;
    if (evidence.timedOut)
        return ExitCode::TimeOut;
    return ExitCode::Refused;
}

QString failureText(const JobEvidence &evidence, const PolicyDialogs &dialogs, const QString &job)
{
    if (evidence.stopRequested)
        return QStringLiteral("%1 interrupted; the job ended through its end path").arg(job);
    if (evidence.linkFailed)
        return QStringLiteral("%1: the link could not be opened").arg(job);
    if (evidence.linkDropped)
        return QStringLiteral("%1: the link dropped").arg(job);
    if (!dialogs.unknownQuestions().isEmpty())
        return QStringLiteral("%1: the modem job asked a question no flag answers; it was ended").arg(job);
    if (!dialogs.missingFlags().isEmpty())
        return QStringLiteral("%1 stopped before changing anything: it needs %2")
            .arg(job, dialogs.missingFlags().join(QStringLiteral(", ")));
    if (evidence.timedOut)
        return QStringLiteral("%1: the modem did not answer in time").arg(job);
    if (evidence.notDetected)
        return QStringLiteral("%1: no known modem answered").arg(job);
    const QString error = evidence.firstError();
    return error.isEmpty() ? QStringLiteral("%1 failed").arg(job) : QStringLiteral("%1 failed: %2").arg(job, boxLines(error));
}

bool hasEvent(const JobEvidence &evidence, const QString &prefix, const QString &part)
{
    for (const QString &event : evidence.events) {
        if (event.startsWith(prefix) && (part.isEmpty() || event.contains(part)))
            return true;
    }
    return false;
}

} // namespace z7::cli
