// z7cli: the modem jobs of Z7config from the command line.
#include "cli/cliapp.h"
#include "core/signalwatch.h"
#include "version.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <csignal>
#include <unistd.h>

int main(int argc, char *argv[])
{
#ifdef SIGPIPE
    // A closed pipe on standard output is a write error, not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QCoreApplication app(argc, argv);
    // The same name as the window's: the same program folder in the user's data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Z7config"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(z7::programVersion));

    // On the descriptors themselves: what is written leaves at once (a
    // terminal's answers must not wait in a buffer of the C library).
    QFile out;
    QFile err;
    out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(STDERR_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered);
    const z7::cli::Console::Terminals terminals{::isatty(STDIN_FILENO) != 0, ::isatty(STDOUT_FILENO) != 0,
                                                ::isatty(STDERR_FILENO) != 0};
    z7::cli::CliApp cli(QCoreApplication::arguments().mid(1),
                        {out, err, terminals, STDIN_FILENO, QCoreApplication::applicationDirPath(),
                         QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation), {}});
    z7::SignalWatch signalWatch;
    QObject::connect(&signalWatch, &z7::SignalWatch::caught, &cli, &z7::cli::CliApp::interrupt);
    QObject::connect(&cli, &z7::cli::CliApp::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
    cli.start();
    return QCoreApplication::exec();
}
