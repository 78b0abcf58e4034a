#include "modemcmd/commandlist.h"
#include "support/linkparams.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::waitFor;

class CommandListTest : public ::testing::TestWithParam<test::LinkKind>
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.connect()); }

    // Runs a batch to its end and records every callback.
    void run(const QStringList &commands)
    {
        engine.start(
            commands,
            [this] {
                events.append(QStringLiteral("answer ") + QString::fromLatin1(engine.lastCommand()));
                answers.append(sim.link.modemAns());
                flagsDuringCallback.append(engine.hadError());
            },
            [this] { events.append(QStringLiteral("end")); });
        ASSERT_TRUE(waitFor([this] { return events.contains(QStringLiteral("end")); }, 10000));
    }

    test::SimLink sim{GetParam()};
    CommandListEngine engine{sim.link, sim.log, sim.dialogs};
    QStringList events;
    QList<QByteArray> answers;
    QList<bool> flagsDuringCallback;
};

TEST_P(CommandListTest, EveryCommandIsAnsweredOnceThenTheRunEnds)
{
    QSignalSpy progress(&engine, &CommandListEngine::progressChanged);
    QSignalSpy caption(&engine, &CommandListEngine::captionChanged);
    QSignalSpy panel(&engine, &CommandListEngine::panelVisible);
    run({QStringLiteral("ANotch"), QStringLiteral("MYLevel"), QStringLiteral("PACket Baud")});
    EXPECT_EQ(events, (QStringList{QStringLiteral("answer ANotch"), QStringLiteral("answer MYLevel"),
                                   QStringLiteral("answer PACket Baud"), QStringLiteral("end")}));
    EXPECT_EQ(answers[1], QByteArray("MYLevel: 4 (Level-IV If able to use)\r\ncmd: \r\ncmd: "));
    ASSERT_EQ(progress.count(), 3);
    EXPECT_EQ(progress.at(2).at(0).toInt(), 3);
    EXPECT_EQ(caption.at(0).at(0).toString(), QStringLiteral("Transfer 3 modem parameters..."));
    ASSERT_EQ(panel.count(), 2);
    EXPECT_FALSE(panel.at(1).at(0).toBool());
    EXPECT_FALSE(engine.aborted());
    EXPECT_FALSE(sim.link.isLoggingAnswers());
    EXPECT_TRUE(engine.queue().isEmpty());
}

TEST_P(CommandListTest, ErrorAnswersAreLoggedAndTheRunGoesOn)
{
    run({QStringLiteral("NOSUCH"), QStringLiteral("ADECoder Delay 999"), QStringLiteral("ANotch")});
    EXPECT_EQ(events.size(), 4);
    EXPECT_TRUE(engine.hadError());
    EXPECT_TRUE(engine.hadBadArgument());
    // The callback runs before its answer is searched for error texts.
    EXPECT_EQ(flagsDuringCallback, (QList<bool>{false, true, true}));
    const QStringList lines = sim.messages().filter(QStringLiteral("message response from modem"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("1ERROR message response from modem!\r\rCMD send:'NOSUCH'\r\rCMD answ:'*** ERROR: "
                                       "unknown command[$0D][$0A]cmd: [$0D][$0A]cmd: '"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1BAD ARGUMENT message response from modem!\r\rCMD send:'ADECoder Delay "
                                                   "999'\r\rCMD answ:'*** BAD ARGUMENT")));
}

INSTANTIATE_TEST_SUITE_P(Links, CommandListTest, ::testing::Values(test::LinkKind::Lan, test::LinkKind::Serial),
                         test::linkTestName);

class CommandListTicksTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.connect()); }

    // Starts a run and then drives it tick by tick, serving events between ticks.
    void startByHand(const QStringList &commands)
    {
        engine.start(commands, [this] { ++answerCalls; }, [this] { ended = true; });
        engine.timer().stop();
    }
    void tick(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            engine.tick();
            engine.timer().stop();
            QCoreApplication::processEvents();
        }
    }

    test::SimLink sim;
    CommandListEngine engine{sim.link, sim.log, sim.dialogs};
    int answerCalls = 0;
    bool ended = false;
};

TEST_F(CommandListTicksTest, OneCommandIsSentAsEscTextCrCr)
{
    startByHand({QStringLiteral("BKchr")});
    tick(2);   // sclGo, then sclNextCmd sends
    ASSERT_TRUE(waitFor([this] { return sim.modemReceived.endsWith("\x1b" "BKchr\r\r"); }));
    ASSERT_TRUE(waitFor([this] { return sim.link.modemAns().contains(CommandListEngine::promptPattern); }));
    tick();    // the answer
    EXPECT_EQ(answerCalls, 1);
    tick(2);   // sclNextCmd finds the queue empty, sclEnd
    EXPECT_TRUE(ended);
}

TEST_F(CommandListTicksTest, OnePromptOnlyAbortsAfter300Ticks)
{
    sim.simulator.modem().faults.singlePrompt = true;
    startByHand({QStringLiteral("ANotch"), QStringLiteral("Listen")});
    tick(2);
    EXPECT_EQ(engine.timeOutTicks(), 300);
    ASSERT_TRUE(waitFor([this] { return sim.link.modemAns().endsWith("\r\ncmd: "); }));   // the single-prompt answer
    tick(299);
    EXPECT_EQ(engine.state(), sclReadAns);
    EXPECT_TRUE(sim.dialogs.boxes.isEmpty());
    tick();
    EXPECT_EQ(engine.state(), sclAbort);
    EXPECT_EQ(sim.dialogs.texts(QStringLiteral("info")), QStringList{QStringLiteral("DoCmdList-TimeOut")});
    const QByteArray before = sim.modemReceived;
    tick();   // CR CR, no ESC
    ASSERT_TRUE(waitFor([&] { return sim.modemReceived.size() == before.size() + 2; }));
    EXPECT_TRUE(sim.modemReceived.endsWith("\r\r"));
    EXPECT_FALSE(ended);
    tick();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(engine.aborted());
    EXPECT_EQ(answerCalls, 0);
    EXPECT_TRUE(engine.queue().isEmpty());
}

TEST_F(CommandListTicksTest, EmptyQueueEndsOnTheSecondTickWithoutThePanel)
{
    QSignalSpy panel(&engine, &CommandListEngine::panelVisible);
    QSignalSpy caption(&engine, &CommandListEngine::captionChanged);
    startByHand({});
    tick();
    EXPECT_EQ(engine.state(), sclEnd);
    EXPECT_FALSE(ended);
    EXPECT_FALSE(sim.link.isLoggingAnswers());
    tick();
    EXPECT_TRUE(ended);
    EXPECT_EQ(caption.count(), 0);
    EXPECT_TRUE(panel.isEmpty() || !panel.last().at(0).toBool());
}

TEST(CommandListTimeout, TheBoxDoesNotHoldTheEngineUp)
{
    test::SimLink sim;
    ASSERT_TRUE(sim.connect());
    sim.simulator.modem().faults.silentCommands = {"ANotch"};
    CommandListEngine engine(sim.link, sim.log, sim.dialogs);
    bool endedWhileBoxOpen = false;
    bool ended = false;
    sim.dialogs.onBox = [&](const test::ScriptedDialogs::Box &) {
        waitFor([&] { return ended; }, 2000);   // the user looks at the box
        endedWhileBoxOpen = ended;
    };
    engine.start({QStringLiteral("ANotch")}, nullptr, [&] { ended = true; });
    ASSERT_TRUE(waitFor([&] { return !sim.dialogs.boxes.isEmpty(); }, 10000));
    EXPECT_TRUE(endedWhileBoxOpen);
    EXPECT_TRUE(engine.aborted());
}

} // namespace
} // namespace z7
