#pragma once

#include <QString>

#include <stdexcept>

namespace z7 {

// The program's exceptions carry a message for the user or the event log.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace z7
