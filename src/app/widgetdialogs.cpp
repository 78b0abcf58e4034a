#include "app/widgetdialogs.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>

namespace z7 {

namespace {
// Messages carry what servers, modems and files say: they are shown as
// they stand, never read as markup.
int showBox(QWidget *owner, QMessageBox::Icon icon, const QString &title, const QString &message,
            QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, message, buttons, owner);
    box.setTextFormat(Qt::PlainText);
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

void WidgetDialogs::textToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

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

QString WidgetDialogs::qtFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    return QStringLiteral("%1 (%2)").arg(filter.left(bar), filter.mid(bar + 1));
}

namespace {
QString startPath(const FileDialogRequest &request)
{
    if (request.proposedName.isEmpty())
        return request.folder;
    return QDir(request.folder).filePath(request.proposedName);
}
} // namespace

QString WidgetDialogs::openFileName(const FileDialogRequest &request)
{
    return QFileDialog::getOpenFileName(m_owner, QString(), request.folder, qtFilter(request.filter));
}

QString WidgetDialogs::saveFileName(const FileDialogRequest &request)
{
    QFileDialog dialog(m_owner, QString(), startPath(request), qtFilter(request.filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QString suffix = request.defaultSuffix;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace z7
