#pragma once

#include "core/dialogs.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

namespace z7::test {

// Records every box and answers questions and file dialogs from a script.
class ScriptedDialogs : public Dialogs
{
public:
    struct Box
    {
        QString kind;   // "error", "info" or "confirm"
        QString text;
    };

    void errorBox(const QString &message) override;
    void infoBox(const QString &message) override;
    bool confirmBox(const QString &question) override;
    int choiceBox(const QString &question, const QStringList &choices) override;
    void ask(Question id, const QString &question, std::function<void(bool yes)> answer) override;

    void textToClipboard(const QString &text) override { clipboard = text; }
    std::optional<QString> clipboardText() override { return clipboard; }
    void clearClipboard() override { clipboard.reset(); }

    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;

    QStringList texts(const QString &kind) const;
    void record(const QString &kind, const QString &text);
    // Answers the oldest question that is held (see holdQuestions).
    void answerHeld(bool yes);

    QList<Box> boxes;
    std::function<void(const Box &)> onBox;   // runs inside every box, as long as a modal box would
    QList<Question> questions;           // every question a job asked, in order
    QList<bool> confirmAnswers;          // taken in order; No when empty
    QStringList choiceAnswers;           // the choice picked, in order; none (-1) when empty or not offered
    bool holdQuestions = false;          // a job's questions wait for answerHeld()
    QList<std::function<void(bool)>> heldQuestions;
    QStringList fileAnswers;             // taken in order; cancel when empty
    QList<FileDialogRequest> fileRequests;
    std::optional<QString> clipboard;
};

} // namespace z7::test
