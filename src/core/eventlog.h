#pragma once

#include <QObject>
#include <QStringList>
#include <QTime>

namespace z7 {

// The event log of the LOG page: one line per event, made of the kind digit,
// the time "hh:nn:ss:zzz " and the message. Nothing saves it.
class EventLog : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Info = 0, Error = 1, Advice = 2, Ok = 3 };

    using QObject::QObject;

    void addEvent(Kind kind, const QString &message);
    void addEventInfo(const QString &message) { addEvent(Kind::Info, message); }
    void addEventError(const QString &message) { addEvent(Kind::Error, message); }

    const QStringList &lines() const { return m_lines; }

    static QString formatLine(Kind kind, const QTime &time, const QString &message);

signals:
    void lineAdded(const QString &line);

private:
    QStringList m_lines;
};

} // namespace z7
