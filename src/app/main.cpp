#include "app/appcore.h"
#include "core/appdir.h"
#include "app/frminfo.h"
#include "app/frmmain.h"
#include "core/appicon.h"
#include "app/widgetdialogs.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStandardPaths>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Z7config"));
    QApplication::setApplicationVersion(QString::fromLatin1(z7::programVersion));
    QApplication::setWindowIcon(z7::appWindowIcon());
    // The installed desktop entry, so that the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(z7::desktopFileName));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures Norvik HF data modems."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption appDirOption(QStringLiteral("app-dir"),
                                          QStringLiteral("Keep settings.ini, log/, settings/ and webupdate/ in <dir>."),
                                          QStringLiteral("dir"));
    parser.addOption(appDirOption);
    parser.process(app);

    const QString appDir = parser.isSet(appDirOption)
                               ? z7::chooseAppDir(parser.value(appDirOption), parser.value(appDirOption))
                               : z7::chooseAppDir(QApplication::applicationDirPath(),
                                                  QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    z7::WidgetDialogs dialogs;
    z7::AppCore core(appDir, dialogs);
    z7::TfrmMain window(core);
    core.noteFirstStart(QApplication::applicationDirPath());
    dialogs.setOwner(&window);
    z7::TfrmInfo *about = z7::attachAboutWindow(window);
    window.show();
    about->showSplash(window);
    return QApplication::exec();
}
