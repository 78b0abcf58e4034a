/*
 * Checks a clock whose time moves only when a test calls advance or advanceUntil, so timers can be
 * tested without waiting. Callbacks run inside those calls and may read the time, restart or
 * destroy timers, or advance the clock again.
 */
#include "core/clock.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(ManualClock, TimersFireOnTheirDueTimesInOrder)
{
    ManualClock clock;
    QStringList fired;
    auto tick10 = clock.createTimer();
    auto once25 = clock.createTimer();
    tick10->onTimeout = [&] { fired.append(QStringLiteral("10@%1").arg(clock.nowMs())); };
    once25->onTimeout = [&] { fired.append(QStringLiteral("25@%1").arg(clock.nowMs())); };
    once25->setSingleShot(true);
    tick10->start(10);
    once25->start(25);
    // The clock stops at each due time on the way: callbacks read 10, 20, 25 and 30, not 35. The
    // next tick would be due at 40.
    clock.advance(35);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("10@10"), QStringLiteral("10@20"), QStringLiteral("25@25"),
                                  QStringLiteral("10@30")}));
    EXPECT_EQ(clock.nowMs(), 35);
    EXPECT_FALSE(once25->isActive());
    EXPECT_TRUE(tick10->isActive());
}

TEST(ManualClock, ARestartBeginsANewInterval)
{
    ManualClock clock;
    QList<qint64> fired;
    auto timer = clock.createTimer();
    timer->onTimeout = [&] {
        fired.append(clock.nowMs());
        timer->stop();
        timer->start(10);   // what a state machine does around an action
    };
    timer->start(10);
    clock.advance(7);
    timer->start(10);   // restarted at 7: due at 17, not 10
    // Runs from 7 to 37. A timer due exactly at the end still fires, which gives the third entry.
    clock.advance(30);
    EXPECT_EQ(fired, (QList<qint64>{17, 27, 37}));
}

TEST(ManualClock, AdvanceUntilStopsWhenTheConditionHolds)
{
    ManualClock clock;
    int ticks = 0;
    auto timer = clock.createTimer();
    timer->onTimeout = [&] { ++ticks; };
    timer->start(25);
    EXPECT_TRUE(clock.advanceUntil([&] { return ticks == 3; }, 1000));
    EXPECT_EQ(clock.nowMs(), 75);
    // The condition is not met, so the whole 100 ms pass: ticks at 100, 125, 150 and 175 bring the
    // count from 3 to 7.
    EXPECT_FALSE(clock.advanceUntil([&] { return ticks == 100; }, 100));
    EXPECT_EQ(clock.nowMs(), 175);
    EXPECT_EQ(ticks, 7);
}

// A test that waits inside a timer's action moves the time on from there;
// the outer advance never takes it back.
TEST(ManualClock, AnAdvanceInsideATimersActionNeverTurnsTheTimeBack)
{
    ManualClock clock;
    auto timer = clock.createTimer();
    timer->setSingleShot(true);
    timer->onTimeout = [&] { clock.advance(100); };
    timer->start(5);
    // The timer fires at 5 and its action moves on to 105, already past this call's own target of
    // 10.
    clock.advance(10);
    EXPECT_EQ(clock.nowMs(), 105);
    clock.advance(1);
    EXPECT_EQ(clock.nowMs(), 106);
}

TEST(ManualClock, ATimerDestroyedOrStoppedInACallbackDoesNotFire)
{
    ManualClock clock;
    int secondFired = 0;
    auto second = clock.createTimer();
    second->onTimeout = [&] { ++secondFired; };
    auto first = clock.createTimer();
    first->setSingleShot(true);
    first->onTimeout = [&] { second.reset(); };
    first->start(5);
    // Both are due at 5. The count stays 0 only if first runs before second, although second was
    // created earlier.
    second->start(5);
    clock.advance(20);
    EXPECT_EQ(secondFired, 0);
}

} // namespace
} // namespace z7
