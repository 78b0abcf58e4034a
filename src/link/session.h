#pragma once

#include "link/answerwait.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace z7 {

class Clock;
class ClockTimer;
class ModemLink;

// A state machine that runs on a session's tick.
class SessionMachine
{
public:
    enum class Interruption {
        LinkLost,   // nothing can be sent any more
        Overflow,   // the modem sent more than the answer may hold
        Stop        // the program closes or the operator stops the job
    };

    virtual ~SessionMachine() = default;

    // The current state's action; runs when the awaited answer is complete
    // or nothing is awaited.
    virtual void act() = 0;
    // The awaited answer did not come in time.
    virtual void timedOut() = 0;
    // Something outside the exchange ends the job: the machine goes to the
    // state that ends it (after a lost link without a byte more to the modem).
    virtual void interrupted(Interruption why, const QString &reason) = 0;
    // The next action is the end state's: the tick stops after it.
    virtual bool atEnd() const = 0;
};

// A job's conversation with the modem, from taking it to the end path: the
// only way to send to the modem and to read, wait for and clear its answers
// while the job runs. Every byte received meanwhile is collected here, up to
// a limit. The session drives the job's state machine on its tick: a lost
// link, an answer over the limit or a stop request reach the machine on the
// next tick, and whatever ends the job, end() leaves the link as it found
// it: nothing collected any more, buffers freed, the conversation free.
class ModemSession : public QObject
{
    Q_OBJECT
public:
    // More than this without the job clearing its answer ends the job.
    static constexpr qsizetype defaultAnswerLimit = 4 * 1024 * 1024;
    // The transcript of a batch keeps its start and says that it was cut.
    static constexpr qsizetype transcriptLimit = 1024 * 1024;
    // What is shown of a modem's text (the transcript, a last answer): the
    // first transcriptLimit bytes and, when there was more, a line saying so.
    static constexpr char leftOutNote[] = "\r\n[the rest is left out: more than 1 MiB]\r\n";
    static QByteArray shownPart(const QByteArray &text);

    ~ModemSession() override;

    const QString &job() const { return m_job; }
    ModemLink &link() const { return m_link; }
    bool isModemOpen() const;
    Clock &clock() const;
    qint64 nowMs() const;

    // ESC, the command, CR: one answer (a prompt) is due.
    void sendCommand(const QByteArray &command);
    // Bytes as they are; `answersDue` prompts are expected for them.
    void send(const QByteArray &bytes, int answersDue = 0);
    // A block as the serial component sends it (see Transport::writeBlock).
    qint32 sendBuf(const char *data, qint32 size);

    // What came since the last clearAnswer() (astrModemAns), and since the
    // start or the last clearAnswers() (astrModemAnsText).
    const QByteArray &answer() const { return m_answer; }
    const QByteArray &transcript() const { return m_transcript; }
    void clearAnswer() { m_answer.clear(); }
    void clearAnswers();
    // Prompts the modem still owes for what was sent (also by earlier jobs).
    int answersDue() const;
    void setAnswerLimit(qsizetype bytes) { m_answerLimit = bytes; }
    qsizetype answerLimit() const { return m_answerLimit; }

    // Drives `machine` on a tick of `tickMs` from now on; the machine stays
    // the session's until run() gives it another one.
    void run(SessionMachine &machine, int tickMs);
    AnswerWait &wait() { return m_wait; }
    // Runs the current state's action as soon as the awaited answer is
    // complete, not only on the next tick.
    void setReactOnArrival(bool react) { m_reactOnArrival = react; }
    // One tick now (tests drive machines by hand with it); nothing while a
    // tick runs (from within the machine's action).
    void tick();

    // Ends the job on the next tick through its machine (Interruption::Stop).
    void requestStop(const QString &reason);
    bool isEnded() const { return m_ended; }
    // What ended the job from outside, once it has reached the machine
    // (with its reason); nullopt while nothing has.
    std::optional<SessionMachine::Interruption> interruption() const { return m_delivered; }
    const QString &interruptionReason() const { return m_deliveredReason; }
    // The end path's last step: collecting off, buffers freed, ticks
    // stopped, the conversation free. The object goes away later.
    void end();

signals:
    void answerGrew();
    void ended();

private:
    friend class ModemLink;
    ModemSession(ModemLink &link, QString job);
    void collect(const QByteArray &bytes);
    void interrupt(SessionMachine::Interruption why, const QString &reason);

    ModemLink &m_link;
    QString m_job;
    QByteArray m_answer;
    QByteArray m_transcript;
    bool m_transcriptCut = false;
    qsizetype m_answerLimit = defaultAnswerLimit;
    bool m_overflowed = false;
    std::unique_ptr<ClockTimer> m_ticker;
    int m_tickMs = 0;
    SessionMachine *m_machine = nullptr;
    AnswerWait m_wait;
    bool m_reactOnArrival = false;
    bool m_inTick = false;
    bool m_ended = false;
    bool m_interrupted = false;
    SessionMachine::Interruption m_interruption = SessionMachine::Interruption::Stop;
    QString m_interruptReason;
    std::optional<SessionMachine::Interruption> m_delivered;
    QString m_deliveredReason;
};

} // namespace z7
