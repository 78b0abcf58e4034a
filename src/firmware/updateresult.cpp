/*
 * Reduces the detailed outcome of an update to one of three results, and builds the text shown to
 * the operator from that result and the stored lines.
 */
#include "firmware/updateresult.h"

#include <QStringList>

namespace z7 {

UpdateResult::Kind UpdateResult::kind() const
{
    switch (outcome) {
    case UpdateOutcome::None: return Kind::None;
    case UpdateOutcome::Done: return Kind::Done;
    case UpdateOutcome::Stopped: return Kind::Stopped;
    case UpdateOutcome::Refused:
    case UpdateOutcome::Failed:
    case UpdateOutcome::LinkError:
    case UpdateOutcome::TimedOut:
    case UpdateOutcome::FileError: break;
    }
    // Refusals, wrong answers, link errors, timeouts and file errors all count as failed; the
    // details tell them apart.
    return Kind::Failed;
}

QString UpdateResult::headline() const
{
    switch (kind()) {
    case Kind::None: break;
    case Kind::Done: return QStringLiteral("Firmware update done");
    case Kind::Stopped: return QStringLiteral("Firmware update stopped");
    case Kind::Failed: return QStringLiteral("Firmware update failed");
    }
    return QString();
}

QString UpdateResult::text(const QString &lineBreak) const
{
    if (kind() == Kind::None)
        return QString();
    QStringList lines{headline() + u'!'};
    // Empty parts are left out, so a finished update without a meaning ends with its details, not
    // a blank line.
    for (const QString &line : {details, meaning}) {
        if (!line.isEmpty())
            lines.append(line);
    }
    return lines.join(lineBreak);
}

} // namespace z7
