/*
 * Sends real console control events to the test process and checks that SignalWatch reports them
 * as signal numbers through its caught signal. A watch has to exist before an event is sent, since
 * the default handling of Ctrl-C and Ctrl-Break ends the process.
 */
#include "core/signalwatch.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace z7 {
namespace {

using test::waitFor;

// Console control events go to every process of a console: the test gets
// a console of its own for them.
class ConsoleEvents : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An existing console is used as it is; a process can have only one, so AllocConsole is
        // tried only without a window.
        if (!GetConsoleWindow() && !AllocConsole())
            GTEST_SKIP() << "no console for control events";
    }

    static bool send(DWORD event)
    {
        // Group 0 addresses all processes that share this console, the test itself among them.
        return GenerateConsoleCtrlEvent(event, 0);
    }
};

TEST_F(ConsoleEvents, CtrlCAndCtrlBreakArriveAsSigintOnTheEventLoop)
{
    SignalWatch watch;
    ASSERT_TRUE(watch.isActive());
    QList<int> caught;
    QObject::connect(&watch, &SignalWatch::caught, [&caught](int s) { caught.append(s); });
    // Only the first send may skip the test; once it has worked, a failing second one is an error.
    if (!send(CTRL_C_EVENT))
        GTEST_SKIP() << "the console sends no control events";
    ASSERT_TRUE(send(CTRL_BREAK_EVENT));
    EXPECT_TRUE(waitFor([&] { return caught.size() == 2; })) << caught.size();
    EXPECT_EQ(caught, (QList<int>{SIGINT, SIGINT}));
}

TEST_F(ConsoleEvents, ANestedWatchTakesTheEventsUntilItGoes)
{
    SignalWatch outer;
    QList<int> outerCaught;
    QObject::connect(&outer, &SignalWatch::caught, [&outerCaught](int s) { outerCaught.append(s); });
    {
        SignalWatch inner;
        QList<int> innerCaught;
        QObject::connect(&inner, &SignalWatch::caught, [&innerCaught](int s) { innerCaught.append(s); });
        if (!send(CTRL_C_EVENT))
            GTEST_SKIP() << "the console sends no control events";
        EXPECT_TRUE(waitFor([&] { return innerCaught.size() == 1; }));
    }
    // The inner watch is gone here, so this second event has to reach the outer one.
    ASSERT_TRUE(send(CTRL_C_EVENT));
    EXPECT_TRUE(waitFor([&] { return outerCaught.size() == 1; }));
}

TEST(SignalWatchNames, TheConsoleEventsHaveTheirNames)
{
    EXPECT_EQ(SignalWatch::endingSignals(), (QList<int>{SIGINT, SIGTERM}));
    EXPECT_EQ(SignalWatch::signalName(SIGINT), QStringLiteral("Ctrl-C"));
    // A number without a name of its own falls back to "signal" and the number.
    EXPECT_EQ(SignalWatch::signalName(99), QStringLiteral("signal 99"));
}

} // namespace
} // namespace z7
