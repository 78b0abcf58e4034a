#pragma once

#include <QObject>
#include <QString>

namespace z7 {

// Who is talking to the modem. One job at a time (an identification, a
// command list, the AES key, a firmware update, a log download) holds the
// conversation from its first byte to its end path; while it does, the
// answer buffers are its alone and every other job is refused before it
// sends anything.
class ModemConversation : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool isBusy() const { return !m_job.isEmpty(); }
    // The name of the job that holds it, as the event log calls it.
    const QString &job() const { return m_job; }

    // Takes the conversation for `job`; false, and nothing changes, while
    // another job holds it.
    bool begin(const QString &job);
    // The holder lets go.
    void end();

    // What a refused request tells the operator.
    QString busyMessage() const;

signals:
    void busyChanged(bool busy);

private:
    QString m_job;
};

// Holds the conversation for a job that ends inside the handler that
// started it; a job that goes on in timer ticks calls handOver() and ends
// the conversation on its own end path.
class ConversationScope
{
public:
    ConversationScope(ModemConversation &conversation, const QString &job);
    ~ConversationScope();
    ConversationScope(const ConversationScope &) = delete;
    ConversationScope &operator=(const ConversationScope &) = delete;

    bool granted() const { return m_held; }
    void handOver() { m_held = false; }

private:
    ModemConversation &m_conversation;
    bool m_held;
};

} // namespace z7
