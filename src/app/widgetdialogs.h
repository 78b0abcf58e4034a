#pragma once

#include "core/dialogs.h"

class QWidget;

namespace z7 {

// The program's dialogs: message boxes owned by the main window, the system
// clipboard and the file dialogs.
class WidgetDialogs : public Dialogs
{
public:
    void setOwner(QWidget *owner) { m_owner = owner; }

    void errorBox(const QString &message) override;
    void infoBox(const QString &message) override;
    bool confirmBox(const QString &question) override;
    int choiceBox(const QString &question, const QStringList &choices) override;

    // Boxes and file dialogs that leave the program running meanwhile.
    void show(Box box, const QString &message) override;
    void ask(Question id, const QString &question, std::function<void(bool yes)> answer) override;
    void askOpenFileName(const FileDialogRequest &request, std::function<void(const QString &name)> answer) override;
    void askSaveFileName(const FileDialogRequest &request, std::function<void(const QString &name)> answer) override;

    void textToClipboard(const QString &text) override;
    std::optional<QString> clipboardText() override;
    void clearClipboard() override;

    QString openFileName(const FileDialogRequest &request) override;
    QString saveFileName(const FileDialogRequest &request) override;

    // "description|*.ext" becomes "description (*.ext)".
    static QString qtFilter(const QString &filter);

private:
    QWidget *m_owner = nullptr;
};

} // namespace z7
