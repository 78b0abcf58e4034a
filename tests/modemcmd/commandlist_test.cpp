/*
 * Checks that a batch of modem commands pairs each answer with its own command, and that a run
 * which can no longer be sure of the pairing stops with a reason. CommandListTest runs whole
 * batches against the simulated modem; CommandListTicksTest scripts the modem's answers and moves
 * the clock by hand, so that a state can be examined between two ticks. Both connect first, then
 * open a session, which start() takes along with one callback for answers and one for the end. The
 * fixtures' callbacks collect what happened, and the tests compare that record with the bytes
 * written, the log and the progress signals.
 */
#include "core/progress.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "support/linkparams.h"
#include "support/scriptedpeerlink.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::waitFor;

// Against the simulated modem, over TCP and over the pseudo-terminal.
class CommandListTest : public ::testing::TestWithParam<test::LinkKind>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.connect());
        session = sim.link.beginSession(QStringLiteral("TEST"));
    }

    // Runs a batch to its end and records every callback.
    void run(const QStringList &commands)
    {
        // The error flag is stored inside the callback because its value at that moment is what
        // matters: by the end of the run it may have changed. The events list keeps answers and
        // the end in one sequence, so a test can also see that nothing came after the end.
        engine.start(
            *session, commands,
            [this] {
                events.append(QStringLiteral("answer ") + QString::fromLatin1(engine.lastCommand()));
                answers.append(engine.answer());
                flagsDuringCallback.append(engine.hadError());
            },
            [this] { events.append(QStringLiteral("end")); });
        // A failed ASSERT in a helper returns from the helper alone; the test body goes on and its
        // own checks then fail on the incomplete record.
        ASSERT_TRUE(waitFor([this] { return events.contains(QStringLiteral("end")); }, 10000));
    }

    // Must stay ahead of progress and engine: members are initialised in declaration order, and
    // those two are references obtained through it.
    test::SimModemOnSocket sim{GetParam()};
    ModemSession *session = nullptr;
    JobProgress &progress = sim.modem.batchProgress();
    CommandListEngine &engine = sim.modem.engine();
    QStringList events;
    QList<QByteArray> answers;
    QList<bool> flagsDuringCallback;
};

TEST_P(CommandListTest, EveryCommandIsAnsweredOnceThenTheRunEnds)
{
    // The spies have to exist before run(), which returns only when the batch has ended and the
    // signals have been emitted.
    QSignalSpy position(&progress, &JobProgress::positionChanged);
    QSignalSpy caption(&progress, &JobProgress::captionChanged);
    QSignalSpy shown(&progress, &JobProgress::shownChanged);
    run({QStringLiteral("ANotch"), QStringLiteral("MYLevel"), QStringLiteral("PACket Baud")});
    EXPECT_EQ(events, (QStringList{QStringLiteral("answer ANotch"), QStringLiteral("answer MYLevel"),
                                   QStringLiteral("answer PACket Baud"), QStringLiteral("end")}));
    // Two prompts close an answer because a command goes out with two CRs: the first ends the
    // command line, the second is an empty line that the modem answers with a prompt of its own.
    EXPECT_EQ(answers[1], QByteArray("MYLevel: 4 (Level-IV If able to use)\r\ncmd: \r\ncmd: "));
    // One position change per command and none extra; the third carries 3, so the position counts
    // answered commands from 1.
    ASSERT_EQ(position.count(), 3);
    EXPECT_EQ(position.at(2).at(0).toInt(), 3);
    EXPECT_EQ(caption.at(0).at(0).toString(), QStringLiteral("Transfer 3 modem parameters..."));
    // The panel changes twice in a run, and the second change hides it.
    ASSERT_EQ(shown.count(), 2);
    EXPECT_FALSE(shown.at(1).at(0).toBool());
    EXPECT_FALSE(engine.aborted());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(engine.queue().isEmpty());
}

TEST_P(CommandListTest, ErrorAnswersAreLoggedAndTheRunGoesOn)
{
    run({QStringLiteral("NOSUCH"), QStringLiteral("ADECoder Delay 999"), QStringLiteral("ANotch")});
    // Three answers and the end: an error answer counts as an answer and does not cut the batch
    // short.
    EXPECT_EQ(events.size(), 4);
    EXPECT_TRUE(engine.hadError());
    // The flags last for the whole run. NOSUCH is still unsearched in its own callback (false),
    // its error shows in the second callback (true), and the good answer to ANotch does not clear
    // it (true).
    EXPECT_TRUE(engine.hadBadArgument());
    // The callback runs before its answer is searched for error texts.
    EXPECT_EQ(flagsDuringCallback, (QList<bool>{false, true, true}));
    const QStringList lines = sim.messages().filter(QStringLiteral("message response from modem"));
    ASSERT_EQ(lines.size(), 2);
    // The log writes control characters of the answer as bracketed hex, CR LF becoming [$0D][$0A],
    // while the \r between the parts of the message are real characters.
    EXPECT_EQ(lines[0], QStringLiteral("1ERROR message response from modem!\r\rCMD send:'NOSUCH'\r\rCMD answ:'*** ERROR: "
                                       "unknown command[$0D][$0A]cmd: [$0D][$0A]cmd: '"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1BAD ARGUMENT message response from modem!\r\rCMD send:'ADECoder Delay "
                                                   "999'\r\rCMD answ:'*** BAD ARGUMENT")));
}

INSTANTIATE_TEST_SUITE_P(Links, CommandListTest, ::testing::Values(test::LinkKind::Lan, test::LinkKind::Serial),
                         test::linkTestName);

// Every state of the engine on a scripted modem and a hand-driven clock.
class CommandListTicksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(net.connect());
        session = net.link.beginSession(QStringLiteral("TEST"));
    }

    void start(const QStringList &commands)
    {
        // Nothing resets answers or ended, so a test that uses this helper gets one run; a second
        // would find ended already true and runUntil would have nothing to wait for.
        ASSERT_TRUE(engine.start(
            *session, commands, [this] { answers.append(engine.answer()); }, [this] { ended = true; }));
    }
    // One tick of the engine's 10 ms.
    void tick(int times = 1) { net.advance(CommandListEngine::tickMs * times); }

    // Declared first for the same reason as in the other fixture: progress and engine refer into
    // it.
    test::ScriptedPeerLink net;
    ModemSession *session = nullptr;
    JobProgress &progress = net.modem.batchProgress();
    CommandListEngine &engine = net.modem.engine();
    QList<QByteArray> answers;
    bool ended = false;
};

TEST_F(CommandListTicksTest, OneCommandIsSentAsEscTextCrCrAndAnsweredOnTheNextTick)
{
    start({QStringLiteral("BKchr")});
    tick(2);   // sclGo, then sclNextCmd sends
    // The literal is split after \x1b because B is a hex digit and would otherwise be read as part
    // of the escape.
    EXPECT_EQ(net.written(), QByteArray("\x1b" "BKchr\r\r"));
    EXPECT_EQ(engine.state(), sclReadAns);
    tick();    // the answer is there at once
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0], QByteArray("BKchr: 5\r\ncmd: \r\ncmd: "));
    tick(2);   // sclNextCmd finds the queue empty, sclEnd
    EXPECT_TRUE(ended);
    EXPECT_FALSE(engine.aborted());
    EXPECT_EQ(progress.position(), 1);
    EXPECT_EQ(progress.maximum(), 1);
}

TEST_F(CommandListTicksTest, NCommandsAnsweredAtOnceTakeTwoTicksEach)
{
    QStringList commands;
    for (int i = 0; i < 20; ++i)
        commands.append(QStringLiteral("CMD%1").arg(i));
    start(commands);
    const qint64 begin = net.clock.nowMs();
    ASSERT_TRUE(net.runUntil([this] { return ended; }));
    EXPECT_EQ(answers.size(), 20);
    // One tick to start, two per command (send, then read) and two to find the queue empty and end
    // make 1 + 40 + 2 = 43 ticks for 20 commands; the limit of 44 leaves one spare.
    EXPECT_LE(net.clock.nowMs() - begin, (2 * 20 + 4) * CommandListEngine::tickMs);
}

TEST_F(CommandListTicksTest, OnePromptOnlyAbortsAfter300TicksWithTheBoxNotHoldingItUp)
{
    // The line between the two CRs arrives empty and gets no answer, so the engine sees text and
    // one prompt, which is not yet a complete answer.
    net.scripted.answer = [](const QByteArray &line) -> std::optional<QByteArray> {
        return line.isEmpty() ? std::nullopt : std::optional<QByteArray>(line + ": 1");   // no second prompt
    };
    start({QStringLiteral("ANotch"), QStringLiteral("Listen")});
    tick(2);
    // 300 ticks of 10 ms are 3000 ms. The next steps check both sides of the limit: after 299
    // ticks the engine still reads, and the 300th moves it to the abort state.
    EXPECT_EQ(engine.timeOutTicks(), 300);
    tick(299);
    EXPECT_EQ(engine.state(), sclReadAns);
    EXPECT_TRUE(net.dialogs.boxes.isEmpty());
    tick();
    EXPECT_EQ(engine.state(), sclAbort);
    EXPECT_EQ(net.dialogs.texts(QStringLiteral("info")), QStringList{QStringLiteral("DoCmdList-TimeOut")});
    // Taken after the time-out but before the next tick, so the comparison shows exactly what the
    // abort step writes.
    const QByteArray before = net.written();
    tick();   // CR CR, no ESC, while the box is still open
    EXPECT_EQ(net.written(), before + "\r\r");
    EXPECT_FALSE(ended);
    tick();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(engine.aborted());
    // The half-finished answer is discarded, not handed over, and Listen leaves the queue without
    // having been sent.
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(engine.queue().isEmpty());
    EXPECT_EQ(engine.abortReason(), QStringLiteral("no answer to ANotch"));
}

TEST_F(CommandListTicksTest, EmptyQueueEndsOnTheSecondTickWithoutThePanel)
{
    QSignalSpy shown(&progress, &JobProgress::shownChanged);
    QSignalSpy caption(&progress, &JobProgress::captionChanged);
    start({});
    tick();
    // With nothing queued the first tick goes straight to the end state, yet the end callback
    // waits for the second tick; a caller is not called back from inside start().
    EXPECT_EQ(engine.state(), sclEnd);
    EXPECT_FALSE(ended);
    tick();
    EXPECT_TRUE(ended);
    EXPECT_EQ(caption.count(), 0);
    // Either the panel was never touched or its last change hid it; both leave it hidden, which is
    // the rule here.
    EXPECT_TRUE(shown.isEmpty() || !shown.last().at(0).toBool());
    EXPECT_TRUE(net.written().isEmpty());
}

// What the line does while the engine waits for an answer, and how the run ends.
struct LineCase
{
    // Used as the test's name as well, so it has to be unique and made of letters, digits or
    // underscores.
    const char *name;
    std::function<void(test::ScriptedPeerLink &)> meanwhile;   // after the first command went out
    bool crCrSent;                                         // the abort path told the modem
    const char *errorLine;                                 // the start of an Error line, or ""
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const LineCase &c, std::ostream *out)
{
    *out << c.name;
}

// The base fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class CommandListLineTest : public CommandListTicksTest, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(CommandListLineTest, EndsThroughTheEndPath)
{
    const LineCase &c = GetParam();
    // Without this the scripted modem would answer by itself and the run could finish before the
    // case has done its part.
    net.scripted.answer = [](const QByteArray &) { return std::nullopt; };   // the test speaks for the modem
    start({QStringLiteral("ANotch"), QStringLiteral("Listen"), QStringLiteral("MYLevel")});
    tick(2);
    ASSERT_EQ(engine.state(), sclReadAns);
    c.meanwhile(net);
    // The 10000 ms are time on the hand-driven clock, well past the engine's 3000 ms wait, so even
    // silence gets to the end.
    ASSERT_TRUE(net.runUntil([this] { return ended; }, test::ClockMs{10000}));
    EXPECT_TRUE(engine.aborted());
    EXPECT_TRUE(answers.isEmpty());
    // A command alone leaves two CRs at the end ("ANotch\r\r"); the abort path adds two more.
    // Three in a row therefore prove that the abort bytes went out, and their absence that they
    // did not.
    EXPECT_EQ(net.written().endsWith("\r\r\r"), c.crCrSent) << net.written().toStdString();
    if (*c.errorLine) {
        EXPECT_FALSE(net.messages().filter(QString::fromLatin1(c.errorLine)).isEmpty()) << net.messages().join(u'|').toStdString();
    }
    EXPECT_FALSE(engine.isRunning());
}

// The count of waiting commands includes the one already sent but not answered, hence 3 for a
// batch of three. A link that is gone gets no CR CR, while a modem that is silent or talks
// nonsense does. The garbage passes its length explicitly because it begins with a NUL, and the
// flood of 5 MiB is chosen to exceed the 4 MiB limit.
const LineCase lineCases[] = {
    {"Silence", [](test::ScriptedPeerLink &) {}, true, ""},
    {"Garbage", [](test::ScriptedPeerLink &n) { n.peer->deliver(QByteArray("\x00\xff\x13 cmd:\r\n cmd \r\r", 16)); }, true, ""},
    {"LostLink", [](test::ScriptedPeerLink &n) { n.peer->drop(); }, false, "1The link closed while 3 commands were waiting."},
    {"ClosedByTheButton", [](test::ScriptedPeerLink &n) { n.link.conModemClick(); }, false,
     "1The link closed while 3 commands were waiting."},
    {"Flood", [](test::ScriptedPeerLink &n) { n.peer->deliver(QByteArray(5 * 1024 * 1024, 'x')); }, true,
     "1The command list stopped with 3 commands waiting: the modem sent more than 4 MiB without a prompt"},
};

INSTANTIATE_TEST_SUITE_P(Lines, CommandListLineTest, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase> &p) { return std::string(p.param.name); });

TEST_F(CommandListTicksTest, ASecondRunIsRefusedWhileOneRuns)
{
    start({QStringLiteral("ANotch")});
    // The refusal must leave the first run alone: its callbacks still fire, and the modem sees
    // ANotch and the empty line of the second CR but never Listen.
    EXPECT_FALSE(engine.start(*session, {QStringLiteral("Listen")}, nullptr, nullptr));
    ASSERT_TRUE(net.runUntil([this] { return ended; }));
    EXPECT_EQ(net.scripted.lines, QStringList{QStringLiteral("ANotch")} + QStringList{QString()});
}

// A command sent while the modem still owes answers could be answered by
// one of them: the first command waits for them.
TEST_F(CommandListTicksTest, TheFirstCommandWaitsForAnswersStillDue)
{
    net.scripted.answerTimeMs = 250;   // a slow modem: one line after the other
    for (const QByteArray &command : {QByteArray("Q"), QByteArray("T 0"), QByteArray("ST 0")})
        session->sendCommand(command);
    start({QStringLiteral("ANotch")});
    ASSERT_TRUE(net.runUntil([this] { return answers.size() == 1; }));
    // A full match matters here: a leftover prompt or text from Q, T 0 or ST 0 would show up in
    // the first command's answer.
    EXPECT_EQ(answers[0], QByteArray("ANotch: OFF\r\ncmd: \r\ncmd: "));
    EXPECT_GE(net.clock.nowMs(), 3 * 250 + 250);
}

TEST_F(CommandListTicksTest, AnswersThatNeverComeWhileTheModemTalksStopTheRunBeforeItSendsAnything)
{
    net.scripted.answer = [](const QByteArray &line) {
        return line == "X" ? std::nullopt : test::ScriptedModem::standardAnswer(line);
    };
    session->send("X\r", 1);   // an answer that will not come
    auto chatter = net.clock.createTimer();
    // The chatter comes every 500 ms, so the link never sees the 3000 ms without a byte after
    // which it gives up on an answer. It holds no prompt, so it settles nothing either, and the
    // engine's own limit has to end the wait.
    chatter->onTimeout = [this] { net.peer->deliver("STATUS: Standby\r\n"); };
    chatter->start(500);
    // Measured after X went out, so an unchanged size at the end rules out the command and the
    // abort path's CR CR alike.
    const qsizetype sent = net.written().size();
    start({QStringLiteral("ANotch")});
    ASSERT_TRUE(net.runUntil([this] { return ended; }, test::ClockMs{10000}));
    EXPECT_TRUE(engine.aborted());
    EXPECT_EQ(net.written().size(), sent);
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1The modem still owed 1 answers after 3000 ms; no command was sent.")))
        << net.messages().join(u'|').toStdString();
}

// A value is only ever taken from the answer to its own command: a state in
// which the engine cannot tell ends the run with an Error line, and no
// answer is handed over.
TEST_F(CommandListTicksTest, ACommandIsNotSentWhileTheModemStillOwesAnAnswer)
{
    net.scripted.answerTimeMs = 100;
    start({QStringLiteral("ANotch"), QStringLiteral("Listen")});
    ASSERT_TRUE(net.runUntil([this] { return answers.size() == 1; }));
    // The engine needs a further tick to send Listen after handing over an answer; this line slips
    // into that gap, and its answer is still due when Listen's turn comes.
    session->sendCommand("BRightn");   // a line of someone else's, answered in its turn
    ASSERT_TRUE(net.runUntil([this] { return ended; }));
    EXPECT_EQ(answers.size(), 1);
    EXPECT_TRUE(engine.aborted());
    EXPECT_FALSE(net.written().contains("Listen"));
    EXPECT_TRUE(net.written().endsWith("\r\r"));   // the abort path
    EXPECT_TRUE(net.messages().contains(QStringLiteral(
        "1The command list stopped with 1 commands waiting: the modem still owed 1 answers before Listen was sent")))
        << net.messages().join(u'|').toStdString();
    // The reason is the bare text, without the count of waiting commands that the log line puts in
    // front.
    EXPECT_EQ(engine.abortReason(), QStringLiteral("the modem still owed 1 answers before Listen was sent"));
}

TEST_F(CommandListTicksTest, AnAnswerBehindAPromptOfItsOwnIsNotTaken)
{
    net.scripted.answerTimeMs = 100;
    start({QStringLiteral("ANotch"), QStringLiteral("Listen")});
    // Two ticks are 20 ms, well within the 100 ms the modem takes, so the stray prompt below is
    // certain to come before the real answer.
    tick(2);
    ASSERT_EQ(engine.state(), sclReadAns);
    // An engine that merely counted two prompts would take this one and ANotch's first as a
    // complete answer, and the prompt left over would then be credited to Listen.
    net.peer->deliver("\r\nSTATUS: Standby\r\ncmd: ");   // printed before the answer comes
    ASSERT_TRUE(net.runUntil([this] { return ended; }));
    EXPECT_TRUE(answers.isEmpty());
    EXPECT_TRUE(engine.aborted());
    EXPECT_FALSE(net.written().contains("Listen"));
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1The command list stopped with 2 commands waiting: the answer to "
                                                       "ANotch came after a prompt that was not its own")))
        << net.messages().join(u'|').toStdString();
}

// The link gives up on an answer after 3000 ms without a byte; the line is
// then no more settled than before, and an answer that comes later would be
// taken for the first command's.
TEST_F(CommandListTicksTest, AnswersTheLinkGaveUpOnDoNotCountAsSettled)
{
    net.scripted.answerTimeMs = 100;
    net.scripted.answer = [](const QByteArray &line) {
        return line == "Q" ? std::nullopt : test::ScriptedModem::standardAnswer(line);
    };
    session->sendCommand("Q");
    auto late = net.clock.createTimer();
    late->setSingleShot(true);
    late->onTimeout = [this] { net.peer->deliver("\r\ncmd: "); };   // its answer, after the link gave up
    // 50 ms past the link's limit: the link has already written the answer off, and without the
    // engine's extra check this prompt would fall into ANotch's answer.
    late->start(ModemLink::staleAnswerMs + 50);
    const qsizetype sent = net.written().size();
    start({QStringLiteral("ANotch")});
    ASSERT_TRUE(net.runUntil([this] { return ended; }, test::ClockMs{10000}));
    EXPECT_TRUE(engine.aborted());
    EXPECT_TRUE(answers.isEmpty());
    // The run stops before its first command, so not even the abort path's CR CR is written.
    EXPECT_EQ(net.written().size(), sent);
    EXPECT_TRUE(net.messages().contains(
        QStringLiteral("1The modem's answers to what was sent before had not settled 3000 ms later; no command was sent.")))
        << net.messages().join(u'|').toStdString();
}

TEST_F(CommandListTicksTest, AnAnswerItsClientRefusesEndsTheRunWithoutTheNextCommand)
{
    // Calls the engine directly because the fixture's start() has a callback that accepts every
    // answer, and a refusal has to be made from within the callback.
    ASSERT_TRUE(engine.start(
        *session, {QStringLiteral("ANotch"), QStringLiteral("Listen"), QStringLiteral("MYLevel")},
        [this] {
            answers.append(engine.answer());
            if (answers.size() == 2)
                engine.refuseAnswer(QStringLiteral("not its own"));
        },
        [this] { ended = true; }));
    ASSERT_TRUE(net.runUntil([this] { return ended; }));
    // The test stores the second answer before refusing it, so two are listed; the refused Listen
    // still counts as waiting along with MYLevel, which gives the 2 in the message.
    EXPECT_EQ(answers.size(), 2);
    EXPECT_TRUE(engine.aborted());
    EXPECT_FALSE(net.written().contains("MYLevel"));
    EXPECT_TRUE(net.messages().contains(QStringLiteral("1The command list stopped with 2 commands waiting: not its own")))
        << net.messages().join(u'|').toStdString();
    // A refusal is reported as a stopped list, not as an ERROR or BAD ARGUMENT response from the
    // modem.
    EXPECT_TRUE(net.messages().filter(QStringLiteral("message response")).isEmpty());
}

} // namespace
} // namespace z7
