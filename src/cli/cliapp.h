#pragma once

#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/options.h"
#include "cli/station.h"
#include "core/settingsfile.h"
#include "params/description.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace z7::cli {

class DiscoverRun;
class EventFile;
class FleetRun;
class ModemCommand;

// Where z7cli runs: its streams, and the folders the program folder is
// chosen from (as the window chooses it).
struct CliEnvironment
{
    QIODevice &out;
    QIODevice &err;
    Console::Terminals terminals;
    int inFd = 0;
    QString executableDir;
    QString userDataDir;
    // For tests only: called with every modem link z7cli sets up, after its
    // own transports, so that a test can give the link a clock and
    // transports of its own. Empty in the program.
    std::function<void(ModemLink &)> prepareLink;
};

// One run of z7cli: the command line checked, settings.ini read, the
// command run on the event loop, and its exit code. main() gives it the
// process's streams and signals; tests run it in-process.
class CliApp : public QObject
{
    Q_OBJECT
public:
    CliApp(QStringList arguments, CliEnvironment environment, QObject *parent = nullptr);
    ~CliApp() override;

    // finished() follows, later, also for --help and a wrong command line.
    void start();
    // A signal: the first ends the running job through its end path, a
    // second closes the links at once.
    void interrupt();

    bool isFinished() const { return m_finished; }
    int exitCode() const { return m_exitCode; }
    // The event log file of the run; empty when nothing was logged.
    QString eventFileName() const;

signals:
    void finished(int exitCode);

private:
    ExitCode run();
    ExitCode startModemCommand();
    ExitCode startFleet();
    void finish(ExitCode code);
    Modem::Setup modemSetup() const;

    QStringList m_arguments;
    CliEnvironment m_environment;
    std::unique_ptr<Console> m_console;
    std::optional<CommandLine> m_line;
    ParameterDescriptions m_descriptions;
    QString m_appDir;
    AppSettings m_settings;
    std::unique_ptr<EventFile> m_eventFile;
    std::unique_ptr<ModemStation> m_station;
    std::unique_ptr<ModemCommand> m_command;
    std::unique_ptr<FleetRun> m_fleet;
    std::unique_ptr<DiscoverRun> m_discover;
    int m_interrupts = 0;
    bool m_started = false;
    bool m_finished = false;
    int m_exitCode = 0;
};

} // namespace z7::cli
