/*
 * Turns the result of a finished job into what the command line reports: an exit code, one closing
 * message and a JSON object. The exit code and the message follow the result's cause first and its
 * outcome second. For a declined job both also look at what the dialogs recorded, so that record
 * has to be still uncleared when they run.
 */
#include "cli/outcome.h"

#include "core/modemtext.h"
#include "core/textutil.h"

#include <QJsonArray>
#include <QJsonObject>

namespace z7::cli {

ExitCode exitCodeOf(const JobResult &result, const PolicyDialogs &dialogs)
{
    switch (result.cause) {
    // A result can lack a cause and still not be done; that counts as refused.
    case JobCause::None: return result.isDone() ? ExitCode::Done : ExitCode::Refused;
    case JobCause::Busy:
    case JobCause::Interrupted: return ExitCode::Interrupted;
    case JobCause::LinkLost: return ExitCode::Link;
    case JobCause::TimeOut: return ExitCode::TimeOut;
    case JobCause::File: return ExitCode::File;
    case JobCause::Declined:
        // The || binds tighter than the ?:, so either kind of unanswered question gives Usage. A
        // job declined with both lists empty is Refused.
        return !dialogs.missingFlags().isEmpty() || !dialogs.unknownQuestions().isEmpty() ? ExitCode::Usage
                                                                                          : ExitCode::Refused;
    // With no default here, a compiler that checks enum switches can point out a cause added
    // later.
    case JobCause::NoModem:
    case JobCause::WrongModel:
    case JobCause::BadInput:
    case JobCause::ModemRefused:
    case JobCause::BadAnswer:
    case JobCause::TooMuchData: break;
    }
    return ExitCode::Refused;
}

QString failureText(const JobResult &result, const PolicyDialogs &dialogs, const QString &command)
{
    switch (result.cause) {
    case JobCause::Busy: return boxLines(result.reason);
    case JobCause::Interrupted: return QStringLiteral("%1 interrupted; the job ended through its end path").arg(command);
    case JobCause::NoModem: return QStringLiteral("%1: no known modem answered").arg(command);
    // The outcome tells the two link failures apart: Refused means the link never opened, so no
    // reason is added.
    case JobCause::LinkLost:
        return result.outcome == JobOutcome::Refused ? QStringLiteral("%1: the link could not be opened").arg(command)
                                                     : QStringLiteral("%1: the link dropped: %2").arg(command, boxLines(result.reason));
    case JobCause::TimeOut:
        return QStringLiteral("%1: the modem did not answer in time: %2").arg(command, boxLines(result.reason));
    case JobCause::Declined:
        if (!dialogs.missingFlags().isEmpty())
            return QStringLiteral("%1 stopped before changing anything: it needs %2")
                .arg(command, dialogs.missingFlags().join(QStringLiteral(", ")));
        break;
    default: break;
    }
    // Also reached by a declined job with no missing flag. The three-argument arg() fills the
    // markers in one pass, so a "%2" inside the reason stays text.
    QString text = QStringLiteral("%1 %2: %3").arg(command, outcomeWord(result.outcome), boxLines(result.reason));
    if (!result.modemText.isEmpty())
        text += QStringLiteral(" (the modem: %1)").arg(escapedForDisplay(fromModem(result.modemText)));
    return text;
}

QJsonObject resultJson(const JobResult &result)
{
    QJsonObject json;
    json.insert(QStringLiteral("job"), result.job);
    json.insert(QStringLiteral("outcome"), outcomeWord(result.outcome));
    // The key stays present with a null value when there is no cause, so a reader need not test
    // for it.
    json.insert(QStringLiteral("cause"), result.cause == JobCause::None ? QJsonValue() : QJsonValue(causeWord(result.cause)));
    json.insert(QStringLiteral("reason"), result.reason);
    json.insert(QStringLiteral("modem_text"), printableText(fromModem(result.modemText)));
    json.insert(QStringLiteral("values_read"), result.valuesRead);
    json.insert(QStringLiteral("values_written"), result.valuesWritten);
    json.insert(QStringLiteral("values_refused"), QJsonArray::fromStringList(result.refusedValues));
    json.insert(QStringLiteral("stored"), result.stored);
    json.insert(QStringLiteral("bytes_saved"), result.bytesSaved);
    json.insert(QStringLiteral("file"), result.file.isEmpty() ? QJsonValue() : QJsonValue(result.file));
    json.insert(QStringLiteral("partial"), result.partial);
    json.insert(QStringLiteral("sectors_flashed"), result.sectorsFlashed);
    json.insert(QStringLiteral("sectors"), result.sectors);
    return json;
}

} // namespace z7::cli
