/*
 * Provides message boxes, file dialogs and clipboard access through Qt widgets, with the dialogs
 * in two styles. The blocking methods return the answer once the dialog has closed. The others
 * create a dialog on the heap, show it and return at once; where an answer is wanted, it comes
 * through a callback when the dialog finishes. Both styles use m_owner as the parent, which is
 * null until setOwner is called, and share helpers for save options and start paths.
 */
#include "app/widgetdialogs.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>

namespace z7 {

namespace {
// Messages carry what servers, modems and files say: they are shown as
// they stand, never read as markup.
int showBox(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &message,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, message, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    // Escape and closing the box then count as No, so only a click on Yes confirms.
    if (buttons.testFlag(QMessageBox::No))
        box.setEscapeButton(QMessageBox::No);
    return box.exec();
}
} // namespace

void WidgetDialogs::errorBox(const QString &message)
{
    showBox(m_owner, QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok);
}

void WidgetDialogs::infoBox(const QString &message)
{
    showBox(m_owner, QMessageBox::Information, QStringLiteral("Info"), message, QMessageBox::Ok);
}

bool WidgetDialogs::confirmBox(const QString &question)
{
    return showBox(m_owner, QMessageBox::Question, QStringLiteral("Confirm"), question,
                   QMessageBox::Yes | QMessageBox::No)
           == QMessageBox::Yes;
}

// Returns the position of the clicked button in choices: with two choices the second gives 1.
// Cancel is not in the list, so indexOf yields -1 for it, and Escape counts as Cancel.
int WidgetDialogs::choiceBox(const QString &question, const QStringList &choices)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), question, QMessageBox::Cancel, m_owner);
    box.setTextFormat(Qt::PlainText);
    QList<QAbstractButton *> buttons;
    for (const QString &choice : choices)
        buttons.append(box.addButton(choice, QMessageBox::AcceptRole));
    // For buttons added by text the result of exec() is not a usable index, so clickedButton() is
    // asked instead.
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

namespace {
QMessageBox *openBox(QMessageBox::Icon icon, const QString &title, const QString &text, QWidget *owner,
                     QMessageBox::StandardButtons buttons = QMessageBox::Ok)
{
    auto *box = new QMessageBox(icon, title, text, buttons, owner);
    box->setTextFormat(Qt::PlainText);
    // The box deletes itself once closed, so it must be on the heap and callers keep no pointer to
    // it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

// Modal for its window (or the program, without one), while the program runs on.
void showWithoutWaiting(QDialog *dialog)
{
    // Both branches return at once, so the caller goes on while the dialog is still open.
    if (dialog->parentWidget()) {
        dialog->open();
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}
} // namespace

void WidgetDialogs::show(Box box, const QString &message)
{
    const bool error = box == Box::Error;
    showWithoutWaiting(openBox(error ? QMessageBox::Critical : QMessageBox::Information,
                               error ? QStringLiteral("Error") : QStringLiteral("Info"), message, m_owner));
}

// The question's identifier has no use here, since the box needs only the text.
void WidgetDialogs::ask(Question, const QString &question, std::function<void(bool)> answer)
{
    QMessageBox *box = openBox(QMessageBox::Question, QStringLiteral("Confirm"), question, m_owner,
                               QMessageBox::Yes | QMessageBox::No);
    box->setEscapeButton(QMessageBox::No);
    // The result is the code of the standard button; anything but Yes, a dismissed box included,
    // reaches the callback as false.
    QObject::connect(box, &QMessageBox::finished, box,
                     [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
    showWithoutWaiting(box);
}

void WidgetDialogs::textToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

// An empty optional means that the clipboard holds no text, for example only a picture, which
// callers can tell apart from an empty text.
std::optional<QString> WidgetDialogs::clipboardText()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasText())
        return std::nullopt;
    return data->text();
}

void WidgetDialogs::clearClipboard()
{
    QGuiApplication::clipboard()->clear();
}

// In "Text files|*.txt" the bar is at 10, so left(10) is the description and mid(11) the pattern.
// A filter without a bar is returned unchanged.
QString WidgetDialogs::qtFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    // Both parts go in with one arg() call, so a "%2" within the description is not taken for a
    // placeholder.
    return QStringLiteral("%1 (%2)").arg(filter.left(bar), filter.mid(bar + 1));
}

namespace {
// The folder alone opens the dialog there without a name; "/data" with "a.set" gives
// "/data/a.set", which also fills in the name.
QString startPath(const FileDialogRequest &request)
{
    if (request.proposedName.isEmpty())
        return request.folder;
    return QDir(request.folder).filePath(request.proposedName);
}
} // namespace

// The result is empty when the operator cancels.
QString WidgetDialogs::openFileName(const FileDialogRequest &request)
{
    return QFileDialog::getOpenFileName(m_owner, QString(), request.folder, qtFilter(request.filter));
}

namespace {
void prepareSaveDialog(QFileDialog &dialog, const FileDialogRequest &request)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The dialog does not ask about overwriting, so the returned name can be that of an existing
    // file and callers must reckon with that.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString suffix = request.defaultSuffix;
    // ".set" and "set" both end up as "set". Qt adds it to a name typed without an extension, so
    // "backup" becomes "backup.set".
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
}

// One answer per dialog: the chosen file, or an empty name when cancelled.
void openFileDialog(QFileDialog *dialog, std::function<void(const QString &)> answer)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog is still alive while finished is handled, so its selection can be read here. A
    // cancelled dialog may have a selection too, which is why the result is checked as well.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer = std::move(answer)](int result) {
        const QStringList files = dialog->selectedFiles();
        answer(result == QDialog::Accepted && !files.isEmpty() ? files.constFirst() : QString());
    });
    showWithoutWaiting(dialog);
}
} // namespace

QString WidgetDialogs::saveFileName(const FileDialogRequest &request)
{
    // The static getSaveFileName takes no default suffix, so the dialog is built here and prepared
    // like the one in askSaveFileName.
    QFileDialog dialog(m_owner, QString(), startPath(request), qtFilter(request.filter));
    prepareSaveDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void WidgetDialogs::askOpenFileName(const FileDialogRequest &request, std::function<void(const QString &)> answer)
{
    auto *dialog = new QFileDialog(m_owner, QString(), request.folder, qtFilter(request.filter));
    // Without this mode the dialog would also accept the name of a file that does not exist.
    dialog->setFileMode(QFileDialog::ExistingFile);
    openFileDialog(dialog, std::move(answer));
}

void WidgetDialogs::askSaveFileName(const FileDialogRequest &request, std::function<void(const QString &)> answer)
{
    auto *dialog = new QFileDialog(m_owner, QString(), startPath(request), qtFilter(request.filter));
    // The options have to be set before openFileDialog, which shows the dialog.
    prepareSaveDialog(*dialog, request);
    openFileDialog(dialog, std::move(answer));
}

} // namespace z7
