// What a job's state machine waits for on its ticks: a text, a length or a
// settled line, each going Waiting, Go or TimedOut as the modem's bytes come
// (or do not) between the ticks. A scripted peer says the bytes; the clock
// stands still, so an answer still due stays due.
#include "link/answerwait.h"
#include "link/session.h"
#include "quietsession.h"
#include "support/scriptedpeerlink.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace z7 {
namespace {

using Tick = AnswerWait::Tick;

const char *tickName(Tick tick)
{
    switch (tick) {
    case Tick::Waiting:
        return "Waiting";
    case Tick::TimedOut:
        return "TimedOut";
    case Tick::Go:
        return "Go";
    }
    return "?";
}

// What arrives before a tick, and what that tick gives.
struct Step
{
    QByteArray arriving;
    Tick expected;
};

struct WaitCase
{
    const char *name;
    QByteArray before;   // in the answer before the wait begins
    std::function<void(AnswerWait &, ModemSession &)> begin;
    std::vector<Step> steps;
};

void PrintTo(const WaitCase &c, std::ostream *out)
{
    *out << c.name;
}

const auto text = [](const QByteArray &awaited, int ticks) {
    return [awaited, ticks](AnswerWait &wait, ModemSession &) { wait.waitForText(awaited, ticks); };
};
const auto length = [](qsizetype awaited, int ticks) {
    return [awaited, ticks](AnswerWait &wait, ModemSession &) { wait.waitForLength(awaited, ticks); };
};
// A command goes out (its prompt is due), then the wait for a settled line.
const auto commandThenSettled = [](int ticks) {
    return [ticks](AnswerWait &wait, ModemSession &session) {
        session.sendCommand("ANotch");
        wait.waitForSettled(session, ticks);
    };
};
const auto settled = [](int ticks) {
    return [ticks](AnswerWait &wait, ModemSession &session) { wait.waitForSettled(session, ticks); };
};

const WaitCase waitCases[] = {
    {"NothingAwaited", {}, [](AnswerWait &, ModemSession &) {}, {{{}, Tick::Go}, {"late", Tick::Go}}},
    {"ClearedWait", {},
     [](AnswerWait &wait, ModemSession &) {
         wait.waitForText("cmd: ");
         wait.clear();
     },
     {{{}, Tick::Go}}},

    {"TextInPiecesOnTheThirdTick", {}, text("\r\ncmd: ", 5),
     {{"ANot", Tick::Waiting}, {"ch: OFF\r\n", Tick::Waiting}, {"cmd: ", Tick::Go}, {{}, Tick::Go}}},
    {"TextAlreadyInTheAnswer", "ANotch: OFF\r\ncmd: ", text("\r\ncmd: ", 5), {{{}, Tick::Go}}},
    {"TextThatNeverComes", {}, text("\r\ncmd: ", 3),
     {{"ANotch: OFF", Tick::Waiting}, {{}, Tick::Waiting}, {"\r\ncmd", Tick::TimedOut}, {{}, Tick::Go}}},
    {"TextOnTheLastTickStillCounts", {}, text("OK", 2), {{{}, Tick::Waiting}, {"OK", Tick::Go}}},
    {"TextWithOneTickTimesOutOnIt", {}, text("OK", 1), {{"O", Tick::TimedOut}}},
    {"TextWithNoTicksTimesOutOnTheFirst", {}, text("OK", 0), {{{}, Tick::TimedOut}}},

    {"LengthReachedInPieces", {}, length(10, 4), {{"1234", Tick::Waiting}, {"567", Tick::Waiting}, {"890", Tick::Go}}},
    {"LengthCountsWhatWasThereBefore", "12345678", length(10, 4), {{"9", Tick::Waiting}, {"0", Tick::Go}}},
    {"LengthPassedAtOnce", {}, length(4, 4), {{"123456", Tick::Go}}},
    {"LengthOneShort", {}, length(10, 2), {{"12345", Tick::Waiting}, {"6789", Tick::TimedOut}}},

    // Settled: no prompt still due and nothing new since the tick before.
    {"SettledOnceTheAnswerStopsGrowing", {}, commandThenSettled(5),
     {{{}, Tick::Waiting}, {"ANotch: OFF\r\ncmd: ", Tick::Waiting}, {{}, Tick::Go}}},
    {"SettledNotWhileAPromptIsDue", {}, commandThenSettled(3),
     {{"ANotch: OFF", Tick::Waiting}, {{}, Tick::Waiting}, {{}, Tick::TimedOut}}},
    {"SettledNotWhileBytesKeepComing", {}, settled(3),
     {{"STATUS: 1", Tick::Waiting}, {"STATUS: 2", Tick::Waiting}, {"STATUS: 3", Tick::TimedOut}}},
    {"SettledAtOnceOnAQuietLine", "old answer", settled(3), {{{}, Tick::Go}}},
    {"SettledCountsFromWhenTheWaitBegan", "old answer", settled(3), {{"new", Tick::Waiting}, {{}, Tick::Go}}},
};

class AnswerWaitTest : public ::testing::TestWithParam<WaitCase>, protected test::QuietSessionFixture
{
protected:
    void SetUp() override { openSession(); }

};

TEST_P(AnswerWaitTest, GoesWaitingGoOrTimedOutTickByTick)
{
    const WaitCase &c = GetParam();
    net.peer->deliver(c.before);
    AnswerWait wait;
    c.begin(wait, *session);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step &step = c.steps[i];
        net.peer->deliver(step.arriving);
        const bool waitingBefore = wait.isWaiting();
        const Tick got = wait.tick(*session);
        EXPECT_STREQ(tickName(got), tickName(step.expected)) << "tick " << i + 1;
        // Once it went or timed out, nothing is awaited any more.
        if (got != Tick::Waiting)
            EXPECT_FALSE(wait.isWaiting()) << "tick " << i + 1;
        else
            EXPECT_TRUE(waitingBefore && wait.isWaiting()) << "tick " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Waits, AnswerWaitTest, ::testing::ValuesIn(waitCases),
                         [](const auto &param) { return std::string(param.param.name); });

// Whether the wait is complete can be asked between ticks (the session asks
// when bytes arrive) without using up a tick or ending the wait.
TEST(AnswerWait, IsCompleteOnlyLooksAndTheWaitSaysWhatItAwaits)
{
    test::ScriptedPeerLink net;
    net.scripted.answer = [](const QByteArray &) { return std::nullopt; };
    ASSERT_TRUE(net.connect());
    ModemSession *session = net.link.beginSession(QStringLiteral("TEST"));
    ASSERT_NE(session, nullptr);
    AnswerWait wait;
    EXPECT_FALSE(wait.isComplete(*session));   // nothing awaited is nothing complete

    wait.waitForText("cmd: ", 7);
    EXPECT_EQ(wait.text(), QByteArray("cmd: "));
    EXPECT_EQ(wait.timeOutTicks(), 7);
    EXPECT_FALSE(wait.isComplete(*session));
    net.peer->deliver("\r\ncmd: ");
    EXPECT_TRUE(wait.isComplete(*session));
    EXPECT_TRUE(wait.isWaiting());   // asking changes nothing

    wait.waitForLength(100, 9);
    EXPECT_EQ(wait.length(), 100);
    EXPECT_EQ(wait.timeOutTicks(), 9);
    EXPECT_TRUE(wait.text().isEmpty());
    EXPECT_FALSE(wait.isComplete(*session));
    wait.waitForLength(7);
    EXPECT_EQ(wait.timeOutTicks(), AnswerWait::waitTicks);
    EXPECT_TRUE(wait.isComplete(*session));
    session->end();
}

} // namespace
} // namespace z7
