#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace z7 {

// A timer of the jobs' clock: repeating unless made single-shot; start()
// always begins a new interval (a restart after a state's action keeps the
// tick's distance to that action).
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

    std::function<void()> onTimeout;
};

// Where the modem jobs get their time and their ticks: Qt's precise timers in
// the program, a hand-driven clock in tests.
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale.
    virtual qint64 nowMs() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;
};

// The clock of the running program.
class QtClock : public Clock
{
public:
    QtClock();
    qint64 nowMs() const override;
    std::unique_ptr<ClockTimer> createTimer() override;

    static QtClock &instance();

private:
    qint64 m_startNs;
};

// A clock that stands still until the test advances it; timers fire in the
// order of their due times, each on its own due time.
class ManualClock : public Clock
{
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    qint64 nowMs() const override { return m_now; }
    std::unique_ptr<ClockTimer> createTimer() override;

    // Moves the time on by `ms`, firing every timer that falls due on the way.
    void advance(qint64 ms);
    // Moves on until `condition` holds or `limitMs` have passed; the
    // condition is checked after every timer that fires. True when it held.
    bool advanceUntil(const std::function<bool()> &condition, qint64 limitMs);

private:
    class Timer;
    friend class Timer;
    bool fireNext(qint64 until);

    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
    std::vector<Timer *> m_timers;
};

} // namespace z7
