#include "core/eventlog.h"

namespace z7 {

void EventLog::addEvent(Kind kind, const QString &message)
{
    const QString line = formatLine(kind, QTime::currentTime(), message);
    m_lines.append(line);
    emit lineAdded(line);
}

QString EventLog::formatLine(Kind kind, const QTime &time, const QString &message)
{
    return QString::number(static_cast<int>(kind)) + time.toString(QStringLiteral("HH:mm:ss:zzz ")) + message;
}

} // namespace z7
