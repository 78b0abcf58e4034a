#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace z7 {

struct FileDialogRequest
{
    QString folder;          // where the dialog starts
    QString filter;          // "description|*.ext", as the callers name it
    QString defaultSuffix;   // with the dot, e.g. ".txt"
    QString proposedName;    // file name shown at start, may be empty
};

// The questions the modem jobs ask: a front end that answers without the
// operator (the command line) answers by these, never by a question's words.
enum class Question : quint8 {
    StoreSettings,           // yes: the modem stores the written settings (SAP)
    AbortUnknownFlashDate,   // yes: the update ends at the unknown flash date
    AbortNotNewerImage,      // yes: the update ends before an image not newer than the flash
    SaveLog,                 // yes: the downloaded log is saved
    AesKeyReady,             // yes: the key on the clipboard goes to the modem
    DropUnwrittenChanges     // yes: a read replaces the changes not yet written
};

// Everything that asks or tells the user, or touches the clipboard, goes
// through here so that tests (and the command line) can answer it.
//
// The boxes that return an answer wait for the operator; a handler of a
// click may use them. A modem job never waits for the operator: it tells
// with show() and asks with ask()/askSaveFileName(), whose answer comes
// later while the job goes on ticking. Their defaults answer at once with
// the waiting boxes, which suits answers that come from a script or policy.
class Dialogs
{
public:
    enum class Box { Error, Info };

    virtual ~Dialogs() = default;

    virtual void show(Box box, const QString &message)
    {
        if (box == Box::Error)
            errorBox(message);
        else
            infoBox(message);
    }
    virtual void ask(Question id, const QString &question, std::function<void(bool yes)> answer)
    {
        Q_UNUSED(id);
        answer(confirmBox(question));
    }
    // An empty name when the operator cancels.
    virtual void askOpenFileName(const FileDialogRequest &request, std::function<void(const QString &name)> answer)
    {
        answer(openFileName(request));
    }
    virtual void askSaveFileName(const FileDialogRequest &request, std::function<void(const QString &name)> answer)
    {
        answer(saveFileName(request));
    }

    virtual void errorBox(const QString &message) = 0;          // title "Error"
    virtual void infoBox(const QString &message) = 0;           // title "Info"
    virtual bool confirmBox(const QString &question) = 0;       // title "Confirm", true on Yes
    // The operator picks one of the choices (a button each): its index, or
    // -1 when the box is closed without one. Title "Confirm".
    virtual int choiceBox(const QString &question, const QStringList &choices) = 0;

    virtual void textToClipboard(const QString &text) = 0;
    virtual std::optional<QString> clipboardText() = 0;         // nullopt when it holds no text
    virtual void clearClipboard() = 0;

    // Empty result when the user cancels.
    virtual QString openFileName(const FileDialogRequest &request) = 0;
    virtual QString saveFileName(const FileDialogRequest &request) = 0;
};

} // namespace z7
