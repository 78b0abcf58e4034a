/*
 * Turns each event into a line of text, stores it within a fixed limit and announces it by
 * signals. Once lines have been dropped, the first entry is a notice that is replaced on each
 * further event.
 */
#include "core/eventlog.h"

#include "core/secrets.h"

namespace z7 {

void EventLog::addEvent(Kind kind, const QString &message)
{
    const QTime now = QTime::currentTime();
    // Masking comes before the cut, so it works on the whole message.
    const QString line = formatLine(kind, now, keptMessage(maskedSecrets(message)));
    QString droppedNotice;
    if (m_lines.size() >= maxLines) {
        if (m_dropped > 0)
            m_lines.removeFirst();   // the notice, written anew below
        // The first overflow drops two lines, 10000 to 9998, to fit the notice as well; later ones
        // drop one.
        while (m_lines.size() > maxLines - 2) {   // room for the notice and the new line
            m_lines.removeFirst();
            ++m_dropped;
        }
        droppedNotice = formatLine(Kind::Info, now,
                                   QStringLiteral("... %1 older lines were dropped; the log keeps the last %2.")
                                       .arg(m_dropped)
                                       .arg(maxLines - 1));
        m_lines.prepend(droppedNotice);
    }
    m_lines.append(line);
    emit lineAdded(line, droppedNotice);
    emit eventAdded(kind, keptMessage(message));
}

QString EventLog::formatLine(Kind kind, const QTime &time, const QString &message)
{
    return QString::number(static_cast<int>(kind)) + time.toString(QStringLiteral("HH:mm:ss:zzz ")) + message;
}

QString EventLog::keptMessage(const QString &message)
{
    if (message.size() <= maxMessageLength)
        return message;
    qsizetype cut = maxMessageLength;
    // A high surrogate here would lose its second half to the cut.
    if (message[cut - 1].isHighSurrogate())
        --cut;   // a character is kept whole or not at all
    return message.left(cut) + QStringLiteral(" [... cut: %1 characters in all]").arg(message.size());
}

} // namespace z7
