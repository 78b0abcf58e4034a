/*
 * Lets one named job hold the modem at a time; the stored name itself is the lock, so an empty
 * name is refused, and end() may be called again without a second signal.
 */
#include "link/conversation.h"

namespace z7 {

bool ModemConversation::begin(const QString &job)
{
    if (isBusy() || job.isEmpty())
        return false;
    m_job = job;
    emit busyChanged(true);
    return true;
}

void ModemConversation::end()
{
    if (!isBusy())
        return;
    m_job.clear();
    emit busyChanged(false);
}

QString ModemConversation::busyMessage() const
{
    return QStringLiteral("The modem is busy (%1).\n\rPlease try again when it has finished.").arg(m_job);
}

} // namespace z7
