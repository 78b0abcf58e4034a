#pragma once

#include "core/eventlog.h"

#include <QStringList>

namespace z7::test {

// The event log's lines as kind digit and message, without the time of day.
inline QStringList eventMessages(const EventLog &log)
{
    QStringList result;
    for (const QString &line : log.lines())
        result.append(line.left(1) + line.mid(14));
    return result;
}

} // namespace z7::test
