#pragma once

#include <QByteArray>

#include <functional>

class QTimer;

namespace z7 {

// What a byte-level exchange (the firmware update, the log download) waits
// for on its ticks: a text in the answer buffer, or a number of bytes in it,
// for at most `waitTicks` ticks.
class AnswerWait
{
public:
    static constexpr int waitTicks = 50;

    enum class Tick {
        Waiting,    // not complete, still time left: the tick ends here
        TimedOut,   // not complete, the time is up now: the job aborts
        Go          // complete, or nothing awaited: the state's action runs
    };

    void waitForText(const QByteArray &text);
    // A longer wait for an answer that comes only after a long block has
    // crossed the line.
    void waitForLength(int length, int ticks = waitTicks);
    void clear();

    // One tick against the answer buffer.
    Tick tick(const QByteArray &answer);

    bool isComplete(const QByteArray &answer) const;
    int timeOutTicks() const { return intModemAnsTimeOut; }
    int length() const { return intModemAnsLength; }
    const QByteArray &text() const { return astrModemAnsWait; }

private:
    int intModemAnsTimeOut = 0;
    int intModemAnsLength = 0;
    QByteArray astrModemAnsWait;
};

// One tick of a byte-level exchange: while the awaited answer is incomplete
// the tick ends (or times out); otherwise the current state's action runs
// with the tick stopped, and the tick starts again unless that action was
// the end state's.
void runExchangeTick(QTimer &tick, AnswerWait &wait, const QByteArray &answer, bool atEnd,
                     const std::function<void()> &timedOut, const std::function<void()> &action);

} // namespace z7
