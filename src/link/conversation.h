#pragma once

#include <QObject>
#include <QString>

namespace z7 {

// Who is talking to the modem. One job at a time (an identification, a
// command list, the AES key, a firmware update, a log download) holds the
// conversation from its first byte to its end path, through the session the
// link gave it; every other job is refused before it sends anything.
class ModemConversation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isBusy() const { return !m_job.isEmpty(); }
    // The name of the job that holds it, as the event log calls it.
    const QString &job() const { return m_job; }

    // What a refused request tells the operator.
    QString busyMessage() const;

signals:
    void busyChanged(bool busy);

private:
    friend class ModemLink;
    friend class ModemSession;
    bool begin(const QString &job);
    void end();

    QString m_job;
};

} // namespace z7
