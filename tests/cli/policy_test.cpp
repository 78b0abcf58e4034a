#include "cli/policydialogs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace z7::cli {
namespace {

// The questions the jobs ask, as they word them, and what the command line
// answers with and without the flag that allows them.
struct QuestionCase
{
    const char *name;
    Question question;
    AnswerPolicy allowed;
    bool answerWhenAllowed;
    bool answerWhenNot;
    const char *flag;   // what the answer without the flag asks for; empty: no flag needed
};

void PrintTo(const QuestionCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::vector<QuestionCase> questions = {
    {"Store", Question::StoreSettings, {.store = true}, true, false, "--store"},
    // "Do you want abort?": going on is "no".
    {"OlderImage", Question::AbortNotNewerImage, {.yesOlder = true}, false, true, "--yes-older"},
    {"UnknownFlashDate", Question::AbortUnknownFlashDate, {.yesOlder = true}, false, true, "--yes-older"},
    {"SaveLog", Question::SaveLog, {}, true, true, ""},
    {"AesKey", Question::AesKeyReady, {}, true, true, ""},
};

class PolicyQuestion : public ::testing::TestWithParam<QuestionCase>
{
};

TEST_P(PolicyQuestion, IsAnsweredByItsFlag)
{
    const QuestionCase &c = GetParam();
    for (const bool withFlag : {true, false}) {
        SCOPED_TRACE(withFlag ? "with the flag" : "without it");
        PolicyDialogs dialogs(withFlag ? c.allowed : AnswerPolicy{});
        std::optional<bool> answer;
        // Answered by what the question is, whatever its words.
        dialogs.ask(c.question, QStringLiteral("Whatever the job says"), [&answer](bool yes) { answer = yes; });
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, withFlag ? c.answerWhenAllowed : c.answerWhenNot);
        const bool flagMissing = !withFlag && c.flag[0] != '\0';
        EXPECT_EQ(dialogs.missingFlags(), flagMissing ? QStringList{QLatin1String(c.flag)} : QStringList());
        EXPECT_EQ(dialogs.lackedFlagFor(c.question), flagMissing);
        EXPECT_TRUE(dialogs.unknownQuestions().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Questions, PolicyQuestion, ::testing::ValuesIn(questions),
                         [](const ::testing::TestParamInfo<QuestionCase> &p) { return std::string(p.param.name); });

// The window's own questions (a change not written, dropping changes before
// a read) have no flag: the question stays open and the command is told to
// end the job.
TEST(PolicyDialogs, AQuestionNoFlagAnswersStaysOpen)
{
    PolicyDialogs dialogs({.store = true, .yesOlder = true});
    QStringList told;
    QObject::connect(&dialogs, &PolicyDialogs::unanswerable, [&told](const QString &q) { told.append(q); });
    bool answered = false;
    dialogs.ask(Question::DropUnwrittenChanges, QStringLiteral("Drop the changes?"), [&answered](bool) { answered = true; });
    EXPECT_FALSE(answered);
    EXPECT_EQ(told, QStringList{QStringLiteral("Drop the changes?")});
    EXPECT_FALSE(dialogs.confirmBox(QStringLiteral("Format?")));
    EXPECT_EQ(dialogs.unknownQuestions(), (QStringList{QStringLiteral("Drop the changes?"), QStringLiteral("Format?")}));
}

TEST(PolicyDialogs, AFileDialogIsAnsweredOnceAndTheClipboardForgets)
{
    PolicyDialogs dialogs({});
    dialogs.setFileAnswer([](const FileDialogRequest &request) { return QStringLiteral("/tmp/") + request.proposedName; });
    EXPECT_EQ(dialogs.saveFileName({QString(), QString(), QString(), QStringLiteral("log.txt")}), QStringLiteral("/tmp/log.txt"));
    EXPECT_EQ(dialogs.saveFileName({QString(), QString(), QString(), QStringLiteral("log.txt")}), QString());
    dialogs.setClipboard(QStringLiteral("secret"));
    EXPECT_EQ(dialogs.clipboardText(), QStringLiteral("secret"));
    dialogs.clearClipboard();
    EXPECT_EQ(dialogs.clipboardText(), std::nullopt);
}

TEST(PolicyDialogs, BoxesBecomeLinesWithOutsideTextMadeSafe)
{
    EXPECT_EQ(boxLines(QStringLiteral("Unknown flash device!\n\rAtmel device 7F hex")),
              QStringLiteral("Unknown flash device!\n    Atmel device 7F hex"));
    EXPECT_EQ(boxLines(QStringLiteral("answ:'\x1b[2J'")), QStringLiteral("answ:'\\x1b[2J'"));
}

} // namespace
} // namespace z7::cli
