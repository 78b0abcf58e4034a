// The firmware update's date questions on their own: which questions come,
// what their answers lead to and that each answer is acted on once, when it
// is given, whether at once, later, or the one at once and the other later;
// an answer to a question of an update that has ended counts for nothing.
#include "firmware/updatedates.h"
#include "support/scriptedpeerlink.h"

#include "link/session.h"

#include <gtest/gtest.h>

namespace z7 {
namespace {

using Next = UpdateStep::Next;

const QString unknownStamp = QStringLiteral("Unknown flash time stamp!\n\rDo you want abort?");
const QString notNewer =
    QStringLiteral("Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?");

// A session whose machine runs only the questions' action, as the update
// does in their state, and notes when it ran and where it led.
class DateQuestionsTest : public ::testing::Test
{
protected:
    struct Machine : SessionMachine
    {
        std::function<void()> onAct;
        void act() override { onAct(); }
        void timedOut() override {}
        void interrupted(Interruption, const QString &) override {}
        bool atEnd() const override { return false; }
    };

    DateQuestionsTest()
    {
        EXPECT_TRUE(net.connect());
        session = net.link.beginSession(QStringLiteral("FIRMWARE UPDATE"));
        machine.onAct = [this] {
            actTimes.append(net.clock.nowMs());
            if (!steps.isEmpty())
                return;   // the update has gone on to the next state
            const UpdateStep step = dates.act(*session, facts);
            if (step.next != Next::Stay)
                steps.append({step, net.clock.nowMs()});
        };
        written = net.written();
        firstTickMs = net.clock.nowMs() + 25;
        session->run(machine, 25);
    }
    ~DateQuestionsTest() override { session->end(); }

    struct Taken
    {
        UpdateStep step;
        qint64 atMs;
    };

    // The one step taken, acted on by one action at the time of `atMs`.
    void expectOneStep(Next next, qint64 atMs, const QString &reason = QString())
    {
        ASSERT_EQ(steps.size(), 1);
        EXPECT_EQ(steps[0].step.next, next);
        EXPECT_EQ(steps[0].step.reason, reason);
        EXPECT_EQ(steps[0].atMs, atMs);
        EXPECT_EQ(actTimes.count(atMs), 1);
    }

    test::ScriptedPeerLink net;
    DateQuestions dates{net.dialogs, net.log};
    DateQuestions::Facts facts{.imageDate = QDate(2025, 6, 1),
                               .flashDate = QDate(2030, 1, 1),
                               .flashStamp = "01.01.2030",
                               .flashCodes = QByteArray::fromHex("1FDA00002164"),
                               .loaderWaitsSinceMs = 0};
    Machine machine;
    ModemSession *session = nullptr;
    QByteArray written;   // what the modem had got before the questions
    qint64 firstTickMs = 0;
    QList<qint64> actTimes;
    QList<Taken> steps;
};

enum class Answering {
    AtOnce,          // the operator's answers are there as the questions are asked
    Later,           // each a second and a bit after its question
    FirstLaterOnly   // the first later, the second at once
};
const char *const answeringNames[] = {"AtOnce", "Later", "FirstLaterOnly"};

struct QuestionCase
{
    const char *name;
    bool stampKnown;
    QDate flashDate;
    QList<bool> answers;   // true: abort
    QStringList questions;
    Next next;
    const char *stopReason;
};

struct AnsweringParam
{
    QuestionCase question;
    Answering answering;
};

void PrintTo(const AnsweringParam &p, std::ostream *out)
{
    *out << p.question.name << "_" << answeringNames[static_cast<int>(p.answering)];
}

class DateAnswersTest : public DateQuestionsTest, public ::testing::WithParamInterface<AnsweringParam>
{
};

TEST_P(DateAnswersTest, EachAnswerIsActedOnOnceWhenItIsGiven)
{
    const QuestionCase &c = GetParam().question;
    const Answering answering = GetParam().answering;
    facts.flashStamp = c.stampKnown ? QByteArray("01.01.2030") : QByteArray("unknown (ivalid time stamp)");
    facts.flashDate = c.flashDate;
    net.dialogs.holdQuestions = answering != Answering::AtOnce;
    if (answering == Answering::AtOnce)
        net.dialogs.confirmAnswers = c.answers;
    net.advance(30);   // the first action asks

    qint64 answeredAt = firstTickMs;
    for (qsizetype i = 0; answering != Answering::AtOnce && i < c.answers.size(); ++i) {
        ASSERT_EQ(net.dialogs.heldQuestions.size(), 1) << i;
        net.advance(1012);   // between two ticks
        answeredAt = net.clock.nowMs();
        if (answering == Answering::FirstLaterOnly) {
            net.dialogs.holdQuestions = false;
            net.dialogs.confirmAnswers = c.answers.mid(1);
        }
        net.dialogs.answerHeld(c.answers[i]);
        if (answering == Answering::FirstLaterOnly)
            break;
    }
    EXPECT_TRUE(net.dialogs.heldQuestions.isEmpty());
    net.advance(100);

    EXPECT_EQ(net.dialogs.texts(QStringLiteral("confirm")), c.questions);
    expectOneStep(c.next, answeredAt, QString::fromLatin1(c.stopReason));
    EXPECT_EQ(steps.value(0).step.outcome, c.next == Next::Abort ? UpdateOutcome::Stopped : UpdateOutcome::None);
    EXPECT_EQ(net.written(), written);   // answered in time: nothing for the loader
}

const QuestionCase questionCases[] = {
    {"ImageNewer", true, QDate(2024, 1, 15), {}, {}, Next::StartTransfer, ""},
    {"NotNewerGoOn", true, QDate(2030, 1, 1), {false}, {notNewer}, Next::StartTransfer, ""},
    {"NotNewerAbort", true, QDate(2030, 1, 1), {true}, {notNewer}, Next::Abort,
     "the operator stopped it at the flash date question"},
    {"UnknownStampGoOnImageNewer", false, QDate(2024, 1, 15), {false}, {unknownStamp}, Next::StartTransfer, ""},
    {"UnknownStampAbort", false, QDate(2030, 1, 1), {true}, {unknownStamp}, Next::Abort,
     "the operator stopped it at the unknown flash time stamp"},
    {"BothGoOn", false, QDate(2030, 1, 1), {false, false}, {unknownStamp, notNewer}, Next::StartTransfer, ""},
    {"BothThenAbort", false, QDate(2030, 1, 1), {false, true}, {unknownStamp, notNewer}, Next::Abort,
     "the operator stopped it at the flash date question"},
};

std::vector<AnsweringParam> answeringParams()
{
    std::vector<AnsweringParam> params;
    for (const QuestionCase &c : questionCases) {
        params.push_back({c, Answering::AtOnce});
        if (!c.answers.isEmpty())
            params.push_back({c, Answering::Later});
        if (c.answers.size() > 1)
            params.push_back({c, Answering::FirstLaterOnly});
    }
    return params;
}

std::string answeringName(const ::testing::TestParamInfo<AnsweringParam> &p)
{
    return std::string(p.param.question.name) + "_" + answeringNames[static_cast<int>(p.param.answering)];
}

INSTANTIATE_TEST_SUITE_P(Questions, DateAnswersTest, ::testing::ValuesIn(answeringParams()), answeringName);

TEST_F(DateQuestionsTest, AnAnswerToAQuestionOfAnEndedUpdateCountsForNothing)
{
    net.dialogs.holdQuestions = true;
    net.advance(30);
    ASSERT_EQ(net.dialogs.heldQuestions.size(), 1);
    dates.reset();   // that update ended while its question was open
    net.advance(1012);
    ASSERT_EQ(net.dialogs.heldQuestions.size(), 2);   // the next one asks again

    const qsizetype actsBefore = actTimes.size();
    net.dialogs.answerHeld(true);   // the ended update's question
    EXPECT_EQ(actTimes.size(), actsBefore);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(dates.state(), DateQuestions::State::Asking);

    dates.reset();   // and this one too, its answer not yet given
    net.dialogs.answerHeld(true);
    EXPECT_EQ(actTimes.size(), actsBefore);
    EXPECT_EQ(dates.state(), DateQuestions::State::NotAsked);

    net.advance(1012);
    ASSERT_EQ(net.dialogs.heldQuestions.size(), 1);
    net.dialogs.answerHeld(false);
    expectOneStep(Next::StartTransfer, net.clock.nowMs());
    EXPECT_EQ(net.written(), written);
}

} // namespace
} // namespace z7
