#pragma once

#include <QObject>
#include <QStringList>
#include <QTime>

namespace z7 {

// The event log of the LOG page: one line per event, made of the kind digit,
// the time "hh:nn:ss:zzz " and the message, with pass keys and AES keys
// masked (maskedSecrets). The window saves nothing of it; z7cli writes it
// to a file.
//
// It keeps at most maxLines lines: once full, each new line drops the oldest
// one, and the first line then says how many were dropped. A message longer
// than maxMessageLength characters is kept cut to that length and marked.
class EventLog : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Info = 0, Error = 1, Advice = 2, Ok = 3 };

    static constexpr qsizetype maxLines = 10000;
    static constexpr qsizetype maxMessageLength = 1000;

    using QObject::QObject;

    void addEvent(Kind kind, const QString &message);
    void addEventInfo(const QString &message) { addEvent(Kind::Info, message); }
    void addEventError(const QString &message) { addEvent(Kind::Error, message); }

    const QStringList &lines() const { return m_lines; }

    static QString formatLine(Kind kind, const QTime &time, const QString &message);
    // The message as the log keeps it: whole up to maxMessageLength
    // characters, otherwise cut there and marked.
    static QString keptMessage(const QString &message);

signals:
    // `droppedNotice` is the first line when lines were dropped to make room
    // for this one, otherwise empty.
    void lineAdded(const QString &line, const QString &droppedNotice);
    // The same event by its kind and message (as kept), without the time.
    void eventAdded(EventLog::Kind kind, const QString &message);

private:
    QStringList m_lines;
    qsizetype m_dropped = 0;
};

} // namespace z7
