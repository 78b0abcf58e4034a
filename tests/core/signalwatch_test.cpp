#include "core/signalwatch.h"
#include "support/testutil.h"

#include <QList>

#include <gtest/gtest.h>

#include <csignal>

namespace z7 {
namespace {

using test::waitFor;

volatile sig_atomic_t ownHandlerCalls = 0;
extern "C" void countOwnHandlerCall(int)
{
    ownHandlerCalls = ownHandlerCalls + 1;
}

// Installs a handler of the test's own for the test's duration.
class OwnHandler
{
public:
    explicit OwnHandler(int signalNumber)
        : m_signal(signalNumber)
    {
        ownHandlerCalls = 0;
        struct sigaction action = {};
        action.sa_handler = countOwnHandlerCall;
        sigemptyset(&action.sa_mask);
        ::sigaction(m_signal, &action, &m_before);
    }
    ~OwnHandler() { ::sigaction(m_signal, &m_before, nullptr); }

private:
    int m_signal;
    struct sigaction m_before = {};
};

class SignalWatchEnds : public ::testing::TestWithParam<int>
{
};

// The process lives on and the signal arrives on the event loop; the
// handler that was there before is back afterwards.
TEST_P(SignalWatchEnds, TheSignalArrivesOnTheEventLoopAndTheOldHandlerComesBack)
{
    const int signalNumber = GetParam();
    OwnHandler own(signalNumber);
    {
        SignalWatch watch;
        ASSERT_TRUE(watch.isActive());
        QList<int> caught;
        QObject::connect(&watch, &SignalWatch::caught, [&caught](int s) { caught.append(s); });
        ASSERT_EQ(std::raise(signalNumber), 0);
        EXPECT_TRUE(caught.isEmpty()) << "delivered inside the handler, not on the event loop";
        ASSERT_TRUE(waitFor([&caught] { return !caught.isEmpty(); }));
        EXPECT_EQ(caught, QList<int>{signalNumber});
        EXPECT_EQ(ownHandlerCalls, 0);
    }
    ASSERT_EQ(std::raise(signalNumber), 0);
    EXPECT_EQ(ownHandlerCalls, 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWatchEnds, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int> &p) {
                             return std::string(p.param == SIGINT ? "Int" : p.param == SIGTERM ? "Term" : "Hup");
                         });

TEST(SignalWatch, EverySignalOfABurstArrivesInOrder)
{
    SignalWatch watch;
    QList<int> caught;
    QObject::connect(&watch, &SignalWatch::caught, [&caught](int s) { caught.append(s); });
    for (int s : {SIGINT, SIGTERM, SIGINT, SIGHUP})
        std::raise(s);
    ASSERT_TRUE(waitFor([&caught] { return caught.size() == 4; }));
    EXPECT_EQ(caught, (QList<int>{SIGINT, SIGTERM, SIGINT, SIGHUP}));
}

TEST(SignalWatch, SignalsItWasNotGivenKeepTheirHandlers)
{
    OwnHandler own(SIGUSR1);
    SignalWatch watch({SIGINT});
    int caught = 0;
    QObject::connect(&watch, &SignalWatch::caught, [&caught](int) { ++caught; });
    std::raise(SIGUSR1);
    EXPECT_EQ(ownHandlerCalls, 1);
    std::raise(SIGINT);   // the marker: once it is here, anything from SIGUSR1 would be too
    ASSERT_TRUE(waitFor([&caught] { return caught > 0; }));
    EXPECT_EQ(caught, 1);
}

// The window and a job may each hold a watch: the newest gets the signals,
// and the one it nests in gets them again once it goes.
TEST(SignalWatch, ANestedWatchTakesTheSignalsUntilItGoes)
{
    SignalWatch outer;
    QList<int> outerCaught;
    QObject::connect(&outer, &SignalWatch::caught, [&outerCaught](int s) { outerCaught.append(s); });
    {
        SignalWatch inner;
        QList<int> innerCaught;
        QObject::connect(&inner, &SignalWatch::caught, [&innerCaught](int s) { innerCaught.append(s); });
        std::raise(SIGTERM);
        ASSERT_TRUE(waitFor([&innerCaught] { return !innerCaught.isEmpty(); }));
    }
    std::raise(SIGHUP);
    ASSERT_TRUE(waitFor([&outerCaught] { return !outerCaught.isEmpty(); }));
    EXPECT_EQ(outerCaught, QList<int>{SIGHUP});
}

TEST(SignalWatch, AReceiverMayDestroyTheWatch)
{
    auto *watch = new SignalWatch;
    int caught = 0;
    QObject::connect(watch, &SignalWatch::caught, [&caught, &watch](int) {
        ++caught;
        delete std::exchange(watch, nullptr);
    });
    std::raise(SIGINT);
    std::raise(SIGINT);
    ASSERT_TRUE(waitFor([&caught] { return caught > 0; }));
    EXPECT_EQ(caught, 1);
    EXPECT_EQ(watch, nullptr);
}

} // namespace
} // namespace z7
