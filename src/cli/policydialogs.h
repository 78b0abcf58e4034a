#pragma once

#include "core/dialogs.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace z7::cli {

// What the command line allows: the answers to the questions the window
// asks, given as flags.
struct AnswerPolicy
{
    bool store = false;       // --store: store the written settings (SAP)
    bool yesOlder = false;    // --yes-older: flash an image that is not newer than the flash
};

// The dialogs of a program without a window: boxes become lines on
// standard error, questions are answered from the command line's flags, a
// file dialog is answered once with the file the command line named, and the
// clipboard is a value in memory that is never shown. A question the flags
// do not answer is answered so that nothing changes, and the flag it needs
// is kept for the command to report.
class PolicyDialogs : public QObject, public Dialogs
{
    Q_OBJECT
public:
    explicit PolicyDialogs(AnswerPolicy policy, QObject *parent = nullptr);

    // What the next file dialog answers (once; a second dialog is cancelled).
    using FileAnswer = std::function<QString(const FileDialogRequest &request)>;
    void setFileAnswer(FileAnswer answer) { m_fileAnswer = std::move(answer); }
    // The text the clipboard holds; a key put here is never written anywhere.
    void setClipboard(const QString &text) { m_clipboard = text; }

    void show(Box box, const QString &message) override;
    void ask(Question id, const QString &question, std::function<void(bool yes)> answer) override;

    void errorBox(const QString &message) override { show(Box::Error, message); }
    void infoBox(const QString &message) override { show(Box::Info, message); }
    bool confirmBox(const QString &question) override;
    // No flag picks among choices: the question ends the job.
    int choiceBox(const QString &question, const QStringList &choices) override;

    void textToClipboard(const QString &text) override { m_clipboard = text; }
    std::optional<QString> clipboardText() override { return m_clipboard; }
    void clearClipboard() override;

    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;

    // The flags the questions asked for that the command line did not give
    // ("--store"), and questions no flag answers.
    const QStringList &missingFlags() const { return m_missingFlags; }
    // Whether the question `id` was answered so that nothing changes because
    // its flag was not given.
    bool lackedFlagFor(Question id) const { return m_lackedFlag.contains(id); }
    const QStringList &unknownQuestions() const { return m_unknownQuestions; }
    void clearRecord();

signals:
    void boxShown(Dialogs::Box box, const QString &message);
    // A question that nothing on the command line answers: the job must end.
    void unanswerable(const QString &question);

private:
    bool answer(const QString &question);
    QString takeFileAnswer(const FileDialogRequest &request);

    AnswerPolicy m_policy;
    FileAnswer m_fileAnswer;
    std::optional<QString> m_clipboard;
    QStringList m_missingFlags;
    QList<Question> m_lackedFlag;
    QStringList m_unknownQuestions;
};

// A box's message in one line per line of it, with what came from outside
// made safe to show and the keys masked.
QString boxLines(const QString &message);

} // namespace z7::cli
