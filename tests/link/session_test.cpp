// A job's session: it drives the job's state machine on its tick, collects
// the modem's bytes up to a limit, hands a lost link, an overflow or a stop
// to the machine on its next tick, and leaves the link free at its end. A
// scripted peer says the modem's bytes; the test moves the hand-driven clock.
#include "link/modemlink.h"
#include "link/session.h"
#include "quietsession.h"
#include "support/scriptedpeerlink.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace z7 {
namespace {

using Interruption = SessionMachine::Interruption;

QString interruptionName(Interruption why)
{
    switch (why) {
    case Interruption::LinkLost:
        return QStringLiteral("link lost");
    case Interruption::Overflow:
        return QStringLiteral("overflow");
    case Interruption::Stop:
        return QStringLiteral("stop");
    }
    return QStringLiteral("?");
}

// A machine that writes down what the session made it do; its action does
// what the test gives it.
class RecordingMachine : public SessionMachine
{
public:
    void act() override
    {
        calls.append(QStringLiteral("act"));
        if (onAct)
            onAct();
    }
    void timedOut() override { calls.append(QStringLiteral("timed out")); }
    void interrupted(Interruption why, const QString &reason) override
    {
        calls.append(QStringLiteral("%1: %2").arg(interruptionName(why), reason));
    }
    bool atEnd() const override { return end; }

    QStringList calls;
    std::function<void()> onAct;
    bool end = false;
};

constexpr int tickMs = 100;

class SessionTest : public ::testing::Test, protected test::QuietSessionFixture
{
protected:
    void SetUp() override { openSession(); }

    void say(const QByteArray &bytes) { net.peer->deliver(bytes); }
    void ticks(int count) { net.advance(static_cast<qint64>(count) * tickMs); }
    // What the machine was made to do since the last look.
    QStringList calls() { return std::exchange(machine.calls, QStringList()); }

    RecordingMachine machine;
};

const QStringList acted{QStringLiteral("act")};
const QStringList none;

TEST_F(SessionTest, TheActionRunsOnEachTick)
{
    session->run(machine, tickMs);
    net.advance(tickMs - 1);
    EXPECT_EQ(calls(), none);
    net.advance(1);
    EXPECT_EQ(calls(), acted);
    net.advance(tickMs - 1);
    EXPECT_EQ(calls(), none);
    net.advance(1);
    EXPECT_EQ(calls(), acted);
    ticks(3);
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("act"), QStringLiteral("act"), QStringLiteral("act")}));
}

TEST_F(SessionTest, TheActionWaitsForItsAnswerAndATimeOutIsTheMachines)
{
    int acts = 0;
    machine.onAct = [&] {
        if (++acts <= 2)
            session->wait().waitForText("\r\ncmd: ", 3);
    };
    session->run(machine, tickMs);
    ticks(1);
    EXPECT_EQ(calls(), acted);
    ticks(2);
    EXPECT_EQ(calls(), none);
    ticks(1);
    EXPECT_EQ(calls(), QStringList{QStringLiteral("timed out")});
    ticks(1);   // nothing awaited any more: the action runs
    EXPECT_EQ(calls(), acted);

    say("ANotch: OFF\r\ncmd: ");
    EXPECT_EQ(calls(), none);   // not before the tick
    ticks(1);
    EXPECT_EQ(calls(), acted);
}

TEST_F(SessionTest, TheEndStatesActionIsTheLastTick)
{
    session->run(machine, tickMs);
    ticks(1);
    EXPECT_EQ(calls(), acted);
    machine.end = true;
    ticks(1);
    EXPECT_EQ(calls(), acted);
    ticks(10);
    EXPECT_EQ(calls(), none);
}

// What reaches the machine, on its next tick and not before, when the link
// is lost, the answer overflows or a stop is asked for, alone or one after
// the other before the tick.
enum class Event { Stop, SecondStop, JobStop, Drop, Close, Overflow };

struct InterruptionCase
{
    const char *name;
    std::vector<Event> events;
    QString reaches;
};

void PrintTo(const InterruptionCase &c, std::ostream *out)
{
    *out << c.name;
}

const QString stopped = QStringLiteral("stop: the operator stopped it");
const QString linkLost = QStringLiteral("link lost: the link closed");
const QString overflow = QStringLiteral("overflow: the modem sent more than 16 bytes without a prompt");

const InterruptionCase interruptionCases[] = {
    {"Stop", {Event::Stop}, stopped},
    {"StopThroughTheLink", {Event::JobStop}, QStringLiteral("stop: the program closes")},
    {"LinkDropped", {Event::Drop}, linkLost},
    {"LinkClosed", {Event::Close}, linkLost},
    {"Overflow", {Event::Overflow}, overflow},
    {"TheFirstStopCounts", {Event::Stop, Event::SecondStop}, stopped},
    {"ALostLinkOutranksAStop", {Event::Stop, Event::Drop}, linkLost},
    {"AStopAfterALostLinkChangesNothing", {Event::Drop, Event::Stop}, linkLost},
    {"ALostLinkOutranksAnOverflow", {Event::Overflow, Event::Close}, linkLost},
    {"AStopAfterAnOverflowChangesNothing", {Event::Overflow, Event::Stop}, overflow},
    {"AnOverflowAfterAStopChangesNothing", {Event::Stop, Event::Overflow}, stopped},
};

class SessionInterruptionTest : public SessionTest, public ::testing::WithParamInterface<InterruptionCase>
{
protected:
    void happen(Event event)
    {
        switch (event) {
        case Event::Stop:
            session->requestStop(QStringLiteral("the operator stopped it"));
            break;
        case Event::SecondStop:
            session->requestStop(QStringLiteral("a second reason"));
            break;
        case Event::JobStop:
            net.link.requestJobStop(QStringLiteral("the program closes"));
            break;
        case Event::Drop:
            net.peer->drop();
            break;
        case Event::Close:
            net.link.closeModem();
            break;
        case Event::Overflow:
            say(QByteArray(17, 'x'));
            break;
        }
    }
};

TEST_P(SessionInterruptionTest, ReachesTheMachineOnItsNextTickInPlaceOfTheWait)
{
    session->setAnswerLimit(16);
    session->run(machine, tickMs);
    session->wait().waitForText("never comes", 50);
    for (const Event event : GetParam().events)
        happen(event);
    net.advance(tickMs - 1);
    EXPECT_EQ(calls(), none);
    // The wait gives way: the action of the state the machine went to runs on the same tick.
    net.advance(1);
    EXPECT_EQ(calls(), (QStringList{GetParam().reaches, QStringLiteral("act")}));
    ticks(1);
    EXPECT_EQ(calls(), acted);   // once only
}

INSTANTIATE_TEST_SUITE_P(Events, SessionInterruptionTest, ::testing::ValuesIn(interruptionCases),
                         [](const auto &param) { return std::string(param.param.name); });

// The answer holds what came since it was last cleared, up to the limit;
// one byte more frees both buffers at once and ends the job on its next tick.
struct LimitCase
{
    const char *name;
    qsizetype limit;
    std::vector<QByteArray> chunks;
    bool clearAfterFirst;
    QString overflow;   // what reaches the machine; empty: no overflow
};

void PrintTo(const LimitCase &c, std::ostream *out)
{
    *out << c.name;
}

constexpr qsizetype mebibyte = 1024 * 1024;

const LimitCase limitCases[] = {
    {"UpToTheLimit", 16, {QByteArray(10, 'a'), QByteArray(6, 'b')}, false, {}},
    {"OneByteOver", 16, {QByteArray(10, 'a'), QByteArray(7, 'b')}, false,
     QStringLiteral("overflow: the modem sent more than 16 bytes without a prompt")},
    {"OneChunkOver", 16, {QByteArray(17, 'a')}, false, QStringLiteral("overflow: the modem sent more than 16 bytes without a prompt")},
    {"AClearedAnswerStartsAgain", 16, {QByteArray(10, 'a'), QByteArray(16, 'b')}, true, {}},
    {"ALimitInMebibytes", mebibyte, {QByteArray(mebibyte, 'a'), QByteArray(1, 'b')}, false,
     QStringLiteral("overflow: the modem sent more than 1 MiB without a prompt")},
};

class SessionAnswerLimitTest : public SessionTest, public ::testing::WithParamInterface<LimitCase>
{
};

TEST_P(SessionAnswerLimitTest, MoreThanTheLimitFreesTheBuffersAndEndsTheJob)
{
    const LimitCase &c = GetParam();
    session->setAnswerLimit(c.limit);
    EXPECT_EQ(session->answerLimit(), c.limit);
    session->run(machine, tickMs);
    QByteArray expected;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
        say(c.chunks[i]);
        expected += c.chunks[i];
        if (i == 0 && c.clearAfterFirst) {
            session->clearAnswer();
            expected.clear();
        }
    }
    if (c.overflow.isEmpty()) {
        EXPECT_EQ(session->answer(), expected);
        ticks(1);
        EXPECT_EQ(calls(), acted);
        return;
    }
    EXPECT_TRUE(session->answer().isEmpty());
    EXPECT_TRUE(session->transcript().isEmpty());
    EXPECT_EQ(session->answer().capacity(), 0);   // freed, not only emptied
    QSignalSpy grew(session.data(), &ModemSession::answerGrew);
    say("more");   // no longer collected
    EXPECT_TRUE(session->answer().isEmpty());
    EXPECT_EQ(grew.count(), 0);
    ticks(1);
    EXPECT_EQ(calls(), (QStringList{c.overflow, QStringLiteral("act")}));
}

INSTANTIATE_TEST_SUITE_P(Limits, SessionAnswerLimitTest, ::testing::ValuesIn(limitCases),
                         [](const auto &param) { return std::string(param.param.name); });

TEST_F(SessionTest, TheDefaultLimitIsFourMebibytes)
{
    EXPECT_EQ(session->answerLimit(), 4 * mebibyte);
    session->run(machine, tickMs);
    say(QByteArray(4 * mebibyte, 'a'));
    ticks(1);
    EXPECT_EQ(calls(), acted);
    session->clearAnswer();
    say(QByteArray(4 * mebibyte, 'b'));
    say("c");
    ticks(1);
    EXPECT_EQ(calls(), (QStringList{QStringLiteral("overflow: the modem sent more than 4 MiB without a prompt"),
                                    QStringLiteral("act")}));
}

// The transcript keeps its first mebibyte and says once that the rest is
// left out; the answer meanwhile holds everything; clearAnswers() starts both again.
TEST_F(SessionTest, TheTranscriptStopsAtItsLimitWithItsNote)
{
    const QByteArray full = QByteArray(ModemSession::transcriptLimit - 10, 'a') + QByteArray(10, 'b');
    say(full.left(full.size() - 10));
    say(full.right(10));   // up to the limit exactly
    EXPECT_EQ(session->transcript(), full);
    say(QByteArray(20, 'c'));   // over it
    const QByteArray cut = full + ModemSession::leftOutNote;
    EXPECT_EQ(session->transcript().size(), cut.size());
    EXPECT_EQ(session->transcript(), cut);
    say("more");
    EXPECT_EQ(session->transcript(), cut);   // the note once
    EXPECT_EQ(session->answer().size(), full.size() + 20 + 4);

    session->clearAnswers();
    EXPECT_TRUE(session->answer().isEmpty());
    EXPECT_TRUE(session->transcript().isEmpty());
    say("fresh");
    EXPECT_EQ(session->transcript(), QByteArray("fresh"));
    EXPECT_EQ(session->answer(), QByteArray("fresh"));
}

TEST(SessionShownPart, TheFirstMebibyteAndANoteWhenThereWasMore)
{
    const qsizetype limit = ModemSession::transcriptLimit;
    for (const qsizetype size : {qsizetype{0}, limit - 1, limit}) {
        const QByteArray text(size, 'a');
        EXPECT_EQ(ModemSession::shownPart(text), text) << size;
    }
    const QByteArray longer = QByteArray(limit, 'a') + "b";
    EXPECT_EQ(ModemSession::shownPart(longer), QByteArray(limit, 'a') + ModemSession::leftOutNote);
    EXPECT_TRUE(QByteArray(ModemSession::leftOutNote).contains("left out"));
}

// end() leaves the link as the job found it, whatever state it was in.
TEST_F(SessionTest, EndFreesTheBuffersAndTheConversation)
{
    session->run(machine, tickMs);
    session->wait().waitForText("never comes");
    say("ANotch: OFF");
    QSignalSpy ended(session.data(), &ModemSession::ended);
    const QByteArray sentBefore = net.written();
    ASSERT_TRUE(net.link.conversation().isBusy());

    session->end();
    EXPECT_TRUE(session->isEnded());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(session->answer().isEmpty());
    EXPECT_EQ(session->answer().capacity(), 0);
    EXPECT_TRUE(session->transcript().isEmpty());
    EXPECT_FALSE(session->wait().isWaiting());
    EXPECT_FALSE(net.link.conversation().isBusy());
    session->end();
    EXPECT_EQ(ended.count(), 1);

    // Nothing runs, nothing goes out, nothing is collected any more.
    ticks(10);
    session->run(machine, tickMs);
    ticks(10);
    EXPECT_EQ(calls(), none);
    session->sendCommand("ANotch");
    session->send("x");
    EXPECT_EQ(session->sendBuf("block", 5), 0);
    EXPECT_EQ(net.written(), sentBefore);
    say("free");
    EXPECT_TRUE(session->answer().isEmpty());
    EXPECT_EQ(net.terminal, QByteArray("free"));

    // The next job gets the conversation; the ended session goes away.
    ModemSession *next = net.link.beginSession(QStringLiteral("NEXT"));
    ASSERT_NE(next, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(session.isNull());
    next->end();
}

TEST_F(SessionTest, AnEndInTheMachinesActionStopsTheTicks)
{
    machine.onAct = [this] { session->end(); };
    session->run(machine, tickMs);
    ticks(1);
    EXPECT_EQ(calls(), acted);
    ticks(10);
    EXPECT_EQ(calls(), none);
    EXPECT_FALSE(net.link.conversation().isBusy());
}

// With reactOnArrival the action runs as the awaited answer completes, not
// on the next tick; only while the machine runs and waits, and run() turns
// it off again.
struct ArrivalCase
{
    const char *name;
    bool react;
    bool waiting;
    bool runAgain;
    bool actsAtOnce;
};

void PrintTo(const ArrivalCase &c, std::ostream *out)
{
    *out << c.name;
}

const ArrivalCase arrivalCases[] = {
    {"ReactingActsAtOnce", true, true, false, true},
    {"NotReactingActsOnTheTick", false, true, false, false},
    {"NothingAwaitedWaitsForTheTick", true, false, false, false},
    {"RunTurnsItOff", true, true, true, false},
};

class SessionArrivalTest : public SessionTest, public ::testing::WithParamInterface<ArrivalCase>
{
};

TEST_P(SessionArrivalTest, TheActionRunsAsTheAnswerCompletesOnlyWhenAskedTo)
{
    const ArrivalCase &c = GetParam();
    session->run(machine, tickMs);
    session->setReactOnArrival(c.react);
    if (c.runAgain)
        session->run(machine, tickMs);
    if (c.waiting)
        session->wait().waitForText("\r\ncmd: ");
    net.advance(tickMs / 2);
    say("ANotch: OFF");
    EXPECT_EQ(calls(), none);   // not complete yet
    say("\r\ncmd: ");
    EXPECT_EQ(calls(), c.actsAtOnce ? acted : none);
    // The tick is due a whole interval after the action, or where it was.
    net.advance(tickMs / 2);
    EXPECT_EQ(calls(), c.actsAtOnce ? none : acted);
}

INSTANTIATE_TEST_SUITE_P(Arrivals, SessionArrivalTest, ::testing::ValuesIn(arrivalCases),
                         [](const auto &param) { return std::string(param.param.name); });

} // namespace
} // namespace z7
