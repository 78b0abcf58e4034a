#include "cli/policydialogs.h"

#include "core/textutil.h"

#include <QRegularExpression>

namespace z7::cli {

namespace {
// The questions the jobs ask, with the flag that answers each and the
// answer that flag gives. "Do you want abort?" is answered no to go on.
struct KnownQuestion
{
    const char *startsWith;
    bool AnswerPolicy::*flag;    // nullptr: always allowed
    const char *flagName;
    bool yesWhenAllowed;
};

const KnownQuestion knownQuestions[] = {
    {"Do you want store all parameters in internal non-volatile memory?", &AnswerPolicy::store, "--store", true},
    {"Flash time stamp higher or the same then file time stamp!", &AnswerPolicy::yesOlder, "--yes-older", false},
    {"Unknown flash time stamp!", &AnswerPolicy::yesOlder, "--yes-older", false},
    // The log always has a place to go: --out, a fleet's file or standard output.
    {"Do you want save log file now?", nullptr, "", true},
    {"Please copy the AES key to the clipboard now!", nullptr, "", true},
};
} // namespace

QString boxLines(const QString &message)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    QStringList lines = message.split(lineBreaks, Qt::SkipEmptyParts);
    for (QString &line : lines)
        line = escapedForDisplay(line);
    return lines.join(QStringLiteral("\n    "));
}

PolicyDialogs::PolicyDialogs(AnswerPolicy policy, QObject *parent)
    : QObject(parent)
    , m_policy(policy)
{
}

void PolicyDialogs::show(Box box, const QString &message)
{
    emit boxShown(box, message);
}

void PolicyDialogs::ask(const QString &question, std::function<void(bool yes)> answerWith)
{
    for (const KnownQuestion &known : knownQuestions) {
        if (!question.startsWith(QLatin1String(known.startsWith)))
            continue;
        const bool allowed = !known.flag || m_policy.*known.flag;
        if (!allowed)
            m_missingFlags.append(QLatin1String(known.flagName));
        answerWith(allowed == known.yesWhenAllowed);
        return;
    }
    // Nothing says which answer changes nothing: the question stays open
    // and the command ends the job.
    m_unknownQuestions.append(question);
    emit unanswerable(question);
}

bool PolicyDialogs::confirmBox(const QString &question)
{
    bool result = false;
    bool answered = false;
    ask(question, [&](bool yes) {
        result = yes;
        answered = true;
    });
    return answered && result;
}

int PolicyDialogs::choiceBox(const QString &question, const QStringList &)
{
    m_unknownQuestions.append(question);
    emit unanswerable(question);
    return -1;
}

void PolicyDialogs::clearClipboard()
{
    if (m_clipboard)
        m_clipboard->fill(u'\0');
    m_clipboard.reset();
}

QString PolicyDialogs::takeFileAnswer(const FileDialogRequest &request)
{
    const FileAnswer answer = std::exchange(m_fileAnswer, nullptr);
    return answer ? answer(request) : QString();
}

QString PolicyDialogs::openFileName(const FileDialogRequest &request)
{
    return takeFileAnswer(request);
}

QString PolicyDialogs::saveFileName(const FileDialogRequest &request)
{
    return takeFileAnswer(request);
}

void PolicyDialogs::clearRecord()
{
    m_missingFlags.clear();
    m_unknownQuestions.clear();
}

} // namespace z7::cli
