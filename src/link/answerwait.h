#pragma once

#include <QByteArray>

namespace z7 {

class ModemSession;

// What a state machine waits for on its ticks before the current state's
// action may run: a text in the answer, a number of bytes in it, or a
// settled line (no answer still due and nothing new for a tick), for at
// most a number of ticks.
class AnswerWait
{
public:
    static constexpr int waitTicks = 50;

    enum class Tick {
        Waiting,    // not complete, still time left: the tick ends here
        TimedOut,   // not complete, the time is up now
        Go          // complete, or nothing awaited: the state's action runs
    };

    void waitForText(const QByteArray &text, int ticks = waitTicks);
    // A longer wait for an answer that comes only after a long block has
    // crossed the line.
    void waitForLength(qsizetype length, int ticks = waitTicks);
    // From now on: done once nothing is due and nothing more has come.
    void waitForSettled(const ModemSession &session, int ticks);
    void clear();

    // One tick against the session's answer.
    Tick tick(const ModemSession &session);
    bool isComplete(const ModemSession &session) const;

    bool isWaiting() const { return m_kind != Kind::None; }
    int timeOutTicks() const { return intModemAnsTimeOut; }
    qsizetype length() const { return intModemAnsLength; }
    const QByteArray &text() const { return astrModemAnsWait; }

private:
    enum class Kind { None, Text, Length, Settled };

    Kind m_kind = Kind::None;
    int intModemAnsTimeOut = 0;
    qsizetype intModemAnsLength = 0;
    QByteArray astrModemAnsWait;
    qsizetype m_seenSize = -1;   // the answer's size at the last tick (settled)
};

} // namespace z7
