/*
 * Counts ticks against an awaited answer and decides whether an exchange may take its next step.
 * The wait is set first, later ticks test the growing buffer against it, and completion clears it
 * before the current state's action runs.
 */
#include "modemcmd/answerwait.h"

#include <QTimer>

namespace z7 {

void AnswerWait::waitForText(const QByteArray &text)
{
    intModemAnsTimeOut = waitTicks;
    intModemAnsLength = 0;
    astrModemAnsWait = text;
}

void AnswerWait::waitForLength(int length, int ticks)
{
    intModemAnsTimeOut = ticks;
    intModemAnsLength = length;
    astrModemAnsWait.clear();
}

void AnswerWait::clear()
{
    intModemAnsTimeOut = 0;
    intModemAnsLength = 0;
    astrModemAnsWait.clear();
}

bool AnswerWait::isComplete(const QByteArray &answer) const
{
    if (intModemAnsLength > 0)
        return answer.size() >= intModemAnsLength;
    return !astrModemAnsWait.isEmpty() && answer.contains(astrModemAnsWait);
}

AnswerWait::Tick AnswerWait::tick(const QByteArray &answer)
{
    const bool complete = isComplete(answer);
    // With 50 ticks, the first 49 incomplete ones return Waiting and the 50th TimedOut. The count
    // is then 0, so a following tick returns Go and whatever state the time-out set gets to act.
    if (intModemAnsTimeOut > 0 && !complete)
        return --intModemAnsTimeOut == 0 ? Tick::TimedOut : Tick::Waiting;
    if (complete)
        clear();
    return Tick::Go;
}

void runExchangeTick(QTimer &tick, AnswerWait &wait, const QByteArray &answer, bool atEnd,
                     const std::function<void()> &timedOut, const std::function<void()> &action)
{
    switch (wait.tick(answer)) {
    case AnswerWait::Tick::Waiting:
        return;
    case AnswerWait::Tick::TimedOut:
        timedOut();
        return;
    case AnswerWait::Tick::Go:
        break;
    }
    tick.stop();
    action();
    if (!atEnd)
        tick.start();
}

} // namespace z7
