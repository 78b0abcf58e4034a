#include "cli/policydialogs.h"

#include "core/secrets.h"
#include "core/textutil.h"

#include <QRegularExpression>

namespace z7::cli {

namespace {
// The questions the jobs ask, with the flag that answers each and the
// answer that flag gives. The abort questions are answered no to go on.
struct KnownQuestion
{
    Question id;
    bool AnswerPolicy::*flag;    // nullptr: always allowed
    const char *flagName;
    bool yesWhenAllowed;
};

constexpr KnownQuestion knownQuestions[] = {
    {Question::StoreSettings, &AnswerPolicy::store, "--store", true},
    {Question::AbortNotNewerImage, &AnswerPolicy::yesOlder, "--yes-older", false},
    {Question::AbortUnknownFlashDate, &AnswerPolicy::yesOlder, "--yes-older", false},
    // The log always has a place to go: --out, a fleet's file or standard output.
    {Question::SaveLog, nullptr, "", true},
    {Question::AesKeyReady, nullptr, "", true},
};
} // namespace

QString boxLines(const QString &message)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    QStringList lines = maskedSecrets(message).split(lineBreaks, Qt::SkipEmptyParts);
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

void PolicyDialogs::ask(Question id, const QString &question, std::function<void(bool yes)> answerWith)
{
    for (const KnownQuestion &known : knownQuestions) {
        if (known.id != id)
            continue;
        const bool allowed = !known.flag || m_policy.*known.flag;
        if (!allowed) {
            if (!m_missingFlags.contains(QLatin1String(known.flagName)))
                m_missingFlags.append(QLatin1String(known.flagName));
            m_lackedFlag.append(id);
        }
        answerWith(allowed == known.yesWhenAllowed);
        return;
    }
    // Nothing says which answer changes nothing: the question stays open
    // and the command ends the job.
    m_unknownQuestions.append(question);
    emit unanswerable(question);
}

// A waiting question is the window's own (a change not written, ...): no
// flag answers it.
bool PolicyDialogs::confirmBox(const QString &question)
{
    m_unknownQuestions.append(question);
    emit unanswerable(question);
    return false;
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
    m_lackedFlag.clear();
    m_unknownQuestions.clear();
}

} // namespace z7::cli
