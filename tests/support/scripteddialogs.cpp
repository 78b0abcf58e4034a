#include "support/scripteddialogs.h"

namespace z7::test {

void ScriptedDialogs::show(const QString &kind, const QString &text)
{
    boxes.append({kind, text});
    if (onBox)
        onBox(boxes.last());
}

void ScriptedDialogs::errorBox(const QString &message)
{
    show(QStringLiteral("error"), message);
}

void ScriptedDialogs::infoBox(const QString &message)
{
    show(QStringLiteral("info"), message);
}

bool ScriptedDialogs::confirmBox(const QString &question)
{
    show(QStringLiteral("confirm"), question);
    return confirmAnswers.isEmpty() ? false : confirmAnswers.takeFirst();
}

QString ScriptedDialogs::openFileName(const FileDialogRequest &request)
{
    fileRequests.append(request);
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
}

QString ScriptedDialogs::saveFileName(const FileDialogRequest &request)
{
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
