/*
 * Builds the windowed program inside one function and runs its event loop. The program folder is
 * chosen first because AppCore is constructed with it, and the window is then built over the core.
 * Caught signals and the desktop's session request both lead into the window's ClosingSequence,
 * whose endNow signal leaves the event loop. Locals are destroyed in reverse order, so the window
 * goes before the core and the dialogs.
 */
#include "app/program.h"

#include "app/appcore.h"
#include "app/closing.h"
#include "app/frminfo.h"
#include "app/frmmain.h"
#include "app/widgetdialogs.h"
#include "core/appdir.h"
#include "core/appicon.h"
#include "core/signalwatch.h"
#include "link/portlist.h"
#include "version.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSessionManager>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

namespace z7 {

namespace {
QString chosenAppDir(const QApplication &app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Configures Norvik HF data modems."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption appDirOption(QStringLiteral("app-dir"),
                                          QStringLiteral("Keep settings.ini, log/, settings/ and webupdate/ in <dir>."),
                                          QStringLiteral("dir"));
    parser.addOption(appDirOption);
    // process() ends the program itself for --help, --version and a wrong option, so the code
    // below runs only with a valid command line.
    parser.process(app);
    // With --app-dir both candidates are the same folder, which leaves chooseAppDir no other place
    // to pick.
    return parser.isSet(appDirOption) ? chooseAppDir(parser.value(appDirOption), parser.value(appDirOption))
                                      : chooseAppDir(QApplication::applicationDirPath(),
                                                     QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
}
} // namespace

int runProgram(int argc, char *argv[], const std::function<void(AppCore &, TfrmMain &)> &started)
{
    QApplication app(argc, argv);
    // Name and version must be set before chosenAppDir: --version prints them, and
    // AppLocalDataLocation has the application name in its path.
    QApplication::setApplicationName(QStringLiteral("Z7config"));
    QApplication::setApplicationVersion(QString::fromLatin1(programVersion));
    QApplication::setWindowIcon(appWindowIcon());
    // The installed desktop entry, so that the desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
    const QString appDir = chosenAppDir(app);

    // Ctrl-C, kill and logout end the program through its close path.
    SignalWatch signalWatch;
    // The core needs the dialogs at construction, before there is a window, so they start without
    // an owner and get it from setOwner below.
    WidgetDialogs dialogs;
    AppCore core(appDir, dialogs, createSerialPortSource());
    TfrmMain window(core);
    ClosingSequence &closing = window.closing();
    QObject::connect(&closing, &ClosingSequence::notice, [](const QString &text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
        std::fflush(stderr);
    });
    QObject::connect(&closing, &ClosingSequence::endNow, &app, [](int code) { QCoreApplication::exit(code); });
    QObject::connect(&signalWatch, &SignalWatch::caught, &closing, &ClosingSequence::signalReceived);
    // A true result from commitSessionData cancels the logout; the argument tells it whether the
    // session manager permits questions to the operator.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &closing, [&closing](QSessionManager &manager) {
        if (closing.commitSessionData(manager.allowsInteraction()))
            manager.cancel();
    });

    core.noteFirstStart(QApplication::applicationDirPath());
    dialogs.setOwner(&window);
    TfrmInfo *about = attachAboutWindow(window);
    window.show();
    about->showSplash(window);
    // The zero timer defers the call until exec() runs the event loop. The references stay valid
    // because core and window live in this frame until exec() returns.
    if (started)
        QTimer::singleShot(0, &window, [&] { started(core, window); });
    return QApplication::exec();
}

} // namespace z7
