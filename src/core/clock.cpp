/*
 * Supplies time and timers in two forms. One is built on Qt, with timers run by the event loop;
 * the other moves only when told to. The manual clock keeps plain pointers to the timers it has
 * created, and advance() and advanceUntil() both step through them with fireNext(), which sets the
 * time to each timer's due time before calling it. Timers and manual clock may be destroyed in
 * either order, since each side detaches from the other.
 */
#include "core/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace z7 {

namespace {
class QtClockTimer : public ClockTimer
{
public:
    QtClockTimer()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (onTimeout)
                onTimeout();
        });
    }
    void start(int intervalMs) override { m_timer.start(intervalMs); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    void setSingleShot(bool singleShot) override { m_timer.setSingleShot(singleShot); }

private:
    QTimer m_timer;
};

qint64 monotonicNs()
{
    // Started once, on the first call, so all QtClock objects measure from one source and differ
    // only in their own m_startNs.
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed();
}
} // namespace

QtClock::QtClock()
    : m_startNs(monotonicNs())
{
}

qint64 QtClock::nowMs() const
{
    return (monotonicNs() - m_startNs) / 1000000;
}

std::unique_ptr<ClockTimer> QtClock::createTimer()
{
    return std::make_unique<QtClockTimer>();
}

QtClock &QtClock::instance()
{
    static QtClock clock;
    return clock;
}

class ManualClock::Timer : public ClockTimer
{
public:
    explicit Timer(ManualClock &clock)
        : m_clock(&clock)
    {
        clock.m_timers.push_back(this);
    }
    ~Timer() override
    {
        if (m_clock)
            std::erase(m_clock->m_timers, this);
    }
    void start(int intervalMs) override
    {
        m_interval = std::max(0, intervalMs);
        m_due = (m_clock ? m_clock->m_now : 0) + m_interval;
        // A later start gets a higher number, which settles the order of timers due at the same
        // millisecond.
        m_order = m_clock ? m_clock->m_nextOrder++ : 0;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool singleShot) override { m_singleShot = singleShot; }

    ManualClock *m_clock;
    int m_interval = 0;
    qint64 m_due = 0;
    quint64 m_order = 0;
    bool m_active = false;
    bool m_singleShot = false;
};

ManualClock::ManualClock() = default;

ManualClock::~ManualClock()
{
    for (Timer *timer : m_timers)
        timer->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> ManualClock::createTimer()
{
    return std::make_unique<Timer>(*this);
}

// Fires the earliest timer due by `until`; false when none is.
bool ManualClock::fireNext(qint64 until)
{
    Timer *next = nullptr;
    for (Timer *timer : m_timers) {
        if (timer->m_active && timer->m_due <= until
            && (!next || timer->m_due < next->m_due || (timer->m_due == next->m_due && timer->m_order < next->m_order)))
            next = timer;
    }
    if (!next)
        return false;
    m_now = std::max(m_now, next->m_due);
    // The timer is switched off or rearmed before its callback runs, so a stop() or start() made
    // inside the callback stays in force.
    if (next->m_singleShot) {
        next->m_active = false;
    } else {
        // A zero interval would fire for ever at the same time.
        next->m_due = m_now + std::max(1, next->m_interval);
        next->m_order = m_nextOrder++;
    }
    if (next->onTimeout)
        next->onTimeout();
    return true;
}

void ManualClock::advance(qint64 ms)
{
    // With a repeating timer of 30 started at 0, advance(100) fires it at 30, 60 and 90 and leaves
    // the time at 100.
    const qint64 until = m_now + ms;
    while (fireNext(until)) {
    }
    // A timer's action may have moved the time on further already.
    m_now = std::max(m_now, until);
}

bool ManualClock::advanceUntil(const std::function<bool()> &condition, qint64 limitMs)
{
    const qint64 until = m_now + limitMs;
    // A condition that already holds fires nothing and leaves the time as it is.
    if (condition())
        return true;
    while (fireNext(until)) {
        if (condition())
            return true;
    }
    m_now = until;
    return condition();
}

} // namespace z7
