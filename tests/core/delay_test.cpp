/*
 * Checks in real time that delayWithMessages waits while timers keep firing, and that zero or less
 * serves no events.
 */
#include "core/delay.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace z7 {
namespace {

TEST(DelayWithMessages, WaitsWhileServingEvents)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QElapsedTimer clock;
    clock.start();
    delayWithMessages(120);
    EXPECT_GE(clock.elapsed(), 119);
    EXPECT_GE(ticks, 3);
}

TEST(DelayWithMessages, ReturnsAtOnceForZeroOrLess)
{
    bool served = false;
    // This timer needs the event loop, so served tells whether events were processed.
    QTimer::singleShot(0, [&] { served = true; });
    delayWithMessages(0);
    delayWithMessages(-5);
    EXPECT_FALSE(served);
    delayWithMessages(1);
    EXPECT_TRUE(served);
}

} // namespace
} // namespace z7
