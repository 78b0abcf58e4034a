#pragma once

#include <QString>

#include <optional>

namespace z7 {

struct FileDialogRequest
{
    QString folder;          // where the dialog starts
    QString filter;          // "description|*.ext", as the callers name it
    QString defaultSuffix;   // with the dot, e.g. ".txt"
    QString proposedName;    // file name shown at start, may be empty
};

// Everything that asks or tells the user, or touches the clipboard, goes
// through here so that tests can answer it.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    virtual void errorBox(const QString &message) = 0;          // title "Error"
    virtual void infoBox(const QString &message) = 0;           // title "Info"
    virtual bool confirmBox(const QString &question) = 0;       // title "Confirm", true on Yes

    virtual void textToClipboard(const QString &text) = 0;
    virtual std::optional<QString> clipboardText() = 0;         // nullopt when it holds no text
    virtual void clearClipboard() = 0;

    // Empty result when the user cancels.
    virtual QString openFileName(const FileDialogRequest &request) = 0;
    virtual QString saveFileName(const FileDialogRequest &request) = 0;
};

} // namespace z7
