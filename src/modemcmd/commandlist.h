#pragma once

#include "link/session.h"
#include "modemcmd/jobresult.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>

namespace z7 {

class Dialogs;
class EventLog;
class JobProgress;

// The modem's error line in an answer ("*** ERROR: ..." or "*** BAD
// ARGUMENT ..."), as it came; empty when the answer holds none.
QByteArray refusalIn(const QByteArray &answer);

enum TStateDoCmdList : quint8 { sclGo = 0, sclNextCmd = 1, sclReadAns = 2, sclAbort = 3, sclEnd = 4 };

// Sends a queue of modem commands one at a time (ESC, command, CR, CR) and
// hands each answer to its client once the prompt has come twice; gives up
// after 3000 ms without it. An answer is handed over only when it can be
// told to be its own command's: the modem owed nothing else when the command
// went, and no prompt came in front of the answer. Otherwise the run ends
// with an Error line. Runs on its client's session with a 10 ms tick and
// shows its progress on a JobProgress.
class CommandListEngine : public QObject, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 10;
    static constexpr int answerTimeoutMs = 3000;
    static const QByteArray promptPattern;   // "\r\ncmd: \r\ncmd: "

    CommandListEngine(EventLog &eventLog, Dialogs &dialogs, JobProgress &progress, QObject *parent = nullptr);

    // What a client does: fill the queue, install the answer and end
    // callbacks, set sclGo and start the tick on its session. Before the
    // first command the engine waits until the modem has answered all that
    // was sent before (a preamble, an earlier job) and the line has been
    // quiet for a tick, so that no command is answered by someone else's
    // prompts; if answers are still due after 3000 ms the run ends without
    // sending anything (also when the wait ends only once the link may have
    // forgotten what was owed). False, and nothing changes, while a run is
    // going on.
    bool start(ModemSession &session, const QStringList &commands, std::function<void()> onAnswer,
               std::function<void()> onEnd);
    bool isRunning() const { return m_session != nullptr; }

    void setDoCmdListState(TStateDoCmdList state);
    static QString statusText(TStateDoCmdList state);

    TStateDoCmdList state() const { return stateDoCmdList; }
    const QStringList &queue() const { return strlDoCmdList; }
    const QByteArray &lastCommand() const { return astrLastDoCmdListFullCmd; }
    // The answer of the command the answer callback is called for.
    const QByteArray &answer() const;
    // From the answer callback: the answer cannot be this command's own
    // (`why` says so). No answer is handed over any more; the run ends
    // through its abort path with an Error line.
    void refuseAnswer(const QString &why);
    int timeOutTicks() const;
    bool aborted() const { return bolDoCmdListAbort; }
    bool hadError() const { return bolDoCmdListError; }
    bool hadBadArgument() const { return bolDoCmdListBadArgu; }
    // Why the run stopped early, for the client's end line; empty when it did not.
    const QString &abortReason() const { return m_abortReason; }
    // The same as a cause: time-out, an answer not its command's own, a
    // lost link, too much data or a stop request; None when it did not.
    JobCause abortCause() const { return m_abortCause; }

signals:
    void batchStarted();                          // the cleaned-up text starts afresh
    void lastAnswer(const QByteArray &answer);    // the raw text of the last answer (its shown part), at the end

private:
    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return stateDoCmdList == sclEnd; }
    void checkAnswerForErrors();
    QString doubtAboutAnswer() const;
    void stopUndecided(const QString &why);
    void endUnsettled();
    void abortWith(JobCause cause, const QString &reason);

    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    JobProgress &m_progress;
    ModemSession *m_session = nullptr;
    QStringList strlDoCmdList;
    TStateDoCmdList stateDoCmdList = sclEnd;
    bool bolDoCmdListAbort = false;
    bool bolDoCmdListError = false;
    bool bolDoCmdListBadArgu = false;
    qint64 m_startMs = 0;
    QString m_refusal;   // the client's reason to refuse the answer it was handed
    std::function<void()> NOnDoCmdListReadAns;
    std::function<void()> NOnDoCmdListEnd;
    QByteArray astrLastDoCmdListFullCmd;
    QString m_abortReason;
    JobCause m_abortCause = JobCause::None;
    int m_maximum = 0;
};

} // namespace z7
