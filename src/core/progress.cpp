#include "core/progress.h"

namespace z7 {

// Every setter reports, also an unchanged value: a status text that comes
// again is a state entered again.
void JobProgress::setCaption(const QString &caption)
{
    m_caption = caption;
    emit captionChanged(caption);
}

void JobProgress::setStatus(const QString &status)
{
    m_status = status;
    emit statusChanged(status);
}

void JobProgress::setAction(const QString &action)
{
    m_action = action;
    emit actionChanged(action);
}

void JobProgress::setMaximum(int maximum)
{
    m_maximum = maximum;
    emit maximumChanged(maximum);
}

void JobProgress::setPosition(int position)
{
    m_position = position;
    emit positionChanged(position);
}

void JobProgress::setShown(bool shown)
{
    m_shown = shown;
    emit shownChanged(shown);
}

} // namespace z7
