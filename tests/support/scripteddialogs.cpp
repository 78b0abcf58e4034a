/*
 * Plays the user for code that opens dialogs. Each box goes through record(), which stores it and
 * runs onBox before an answer is taken, so onBox can still supply that answer. Answers leave their
 * lists from the front, and an empty list declines.
 */
#include "support/scripteddialogs.h"

namespace z7::test {

void ScriptedDialogs::record(const QString &kind, const QString &text)
{
    boxes.append({kind, text});
    if (onBox)
        onBox(boxes.last());
}

void ScriptedDialogs::errorBox(const QString &message)
{
    record(QStringLiteral("error"), message);
}

void ScriptedDialogs::infoBox(const QString &message)
{
    record(QStringLiteral("info"), message);
}

bool ScriptedDialogs::confirmBox(const QString &question)
{
    record(QStringLiteral("confirm"), question);
    return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
}

int ScriptedDialogs::choiceBox(const QString &question, const QStringList &choices)
{
    record(QStringLiteral("choice"), question + QStringLiteral(" [") + choices.join(u'|') + u']');
    // The scripted text becomes its index: with choices A and B, an answer of B returns 1. An
    // answer that is not offered gives -1 but is still used up.
    return choiceAnswers.isEmpty() ? -1 : static_cast<int>(choices.indexOf(choiceAnswers.takeFirst()));
}

void ScriptedDialogs::ask(Question id, const QString &question, std::function<void(bool)> answer)
{
    questions.append(id);
    if (!holdQuestions) {
        answer(confirmBox(question));
        return;
    }
    // A held question takes nothing from confirmAnswers; its callback waits for answerHeld().
    record(QStringLiteral("confirm"), question);
    heldQuestions.append(std::move(answer));
}

void ScriptedDialogs::answerHeld(bool yes)
{
    if (!heldQuestions.isEmpty())
        heldQuestions.takeFirst()(yes);
}

QString ScriptedDialogs::openFileName(const FileDialogRequest &request)
{
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogs::saveFileName(const FileDialogRequest &request)
{
    // Open and save requests share one answer list, so script them in the order they occur.
    return openFileName(request);
}

QStringList ScriptedDialogs::texts(const QString &kind) const
{
    QStringList result;
    for (const Box &box : boxes) {
        if (box.kind == kind)
            result.append(box.text);
    }
    return result;
}

} // namespace z7::test
