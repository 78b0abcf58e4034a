/*
 * Takes one command line from parsing to a single exit code. start() calls run(), which either
 * settles the matter at once, as for help, errors and conversions, or creates one job: a modem
 * command, a fleet run or a discovery. A job works on the event loop and reports its code by a
 * signal. The job pointers double as state, since start() and interrupt() look at which one is
 * set. Every code ends in finish(), which keeps the first and emits finished() from the event
 * loop.
 */
#include "cli/cliapp.h"

#include "cli/convert.h"
#include "cli/discover.h"
#include "cli/eventfile.h"
#include "cli/fleet.h"
#include "cli/modemcommand.h"
#include "cli/station.h"
#include "core/appdir.h"
#include "core/settingsfile.h"
#include "modemcmd/identmask.h"
#include "params/setfile.h"
#include "version.h"

#include <QIODevice>
#include <QTimer>

namespace z7::cli {

namespace {
// The link settings.ini names, as the window's link panel takes it.
std::optional<LinkTarget> settingsLink(const AppSettings &settings)
{
    // A missing setting and a value other than 0 or 1 both give no link, which the caller reports
    // if the command needs one.
    if (!settings.comLan)
        return std::nullopt;
    LinkTarget target;
    if (*settings.comLan == 1) {
        target.kind = clLan;
        target.host = settings.lanHost.value_or(factoryLanHost);
        target.port = settings.lanPort.value_or(3000);
        return target;
    }
    if (*settings.comLan != 0)
        return std::nullopt;
    target.kind = clCom;
    // A device name wins over a port number. Port 3 becomes "COM3", while a number below 1 counts
    // as not chosen.
    if (settings.comDevice && !settings.comDevice->isEmpty())
        target.device = *settings.comDevice;
    else if (settings.comPort && *settings.comPort >= 1)
        target.device = QStringLiteral("COM%1").arg(*settings.comPort);
    else
        return std::nullopt;
    return target;
}
} // namespace

CliApp::CliApp(QStringList arguments, CliEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_arguments(std::move(arguments))
    , m_environment(environment)
{
}

CliApp::~CliApp()
{
    // The command goes before the station it works on.
    m_command.reset();
    m_station.reset();
}

// Empty until run() has created the event file, and throughout for conversions and discoveries,
// which return before that.
QString CliApp::eventFileName() const
{
    return m_eventFile ? m_eventFile->fileName() : QString();
}

void CliApp::start()
{
    // One object serves one run; a repeated call does nothing.
    if (m_started)
        return;
    m_started = true;
    const ExitCode code = run();
    // Once a job exists, the code from run() says only that it was started, and the job's own
    // signal brings the real one. Without a job, the code is final.
    if (!m_command && !m_fleet && !m_discover)
        finish(code);
}

ExitCode CliApp::run()
{
    const ParsedCommandLine parsed = parseCommandLine(m_arguments);
    // The console must exist before a wrong command line can be reported, so quiet is read ahead
    // of the error check and is false when parsing failed.
    const bool quiet = parsed.commandLine && parsed.commandLine->quiet;
    m_console = std::make_unique<Console>(m_environment.out, m_environment.err, m_environment.terminals, quiet);
    m_console->setInput(m_environment.inFd);
    if (parsed.help || parsed.version) {
        const QByteArray text = parsed.help ? helpText().toUtf8()
                                            : QStringLiteral("z7cli %1\n").arg(QLatin1String(programVersion)).toUtf8();
        // The text is the whole result of such a call, so a failed write ends with File instead of
        // Done.
        if (writeWhole(m_environment.out, text))
            return ExitCode::Done;
        m_console->message(QStringLiteral("standard output could not be written: %1").arg(m_environment.out.errorString()));
        return ExitCode::File;
    }
    if (!parsed.commandLine) {
        m_console->message(parsed.error);
        m_console->note(QStringLiteral("Usage: z7cli [LINK] COMMAND [options]; z7cli --help lists the commands.\n"));
        return ExitCode::Usage;
    }
    m_line = parsed.commandLine;
    const CommandLine &line = *m_line;
    // A folder from the command line is passed as both candidates, so there is no second place to
    // fall back on.
    m_appDir = line.appDir.isEmpty() ? chooseAppDir(m_environment.executableDir, m_environment.userDataDir)
                                     : chooseAppDir(line.appDir, line.appDir);
    // The file name is appended without a separator, here and for log/ below, so m_appDir must end
    // with one.
    m_settings = loadSettings(m_appDir + QStringLiteral("settings.ini"));
    // A conversion completes within this call and leaves no job behind, so start() finishes with
    // its code.
    if (line.command == Command::Convert)
        return convertRows(line, m_settings.setSeed.value_or(defaultSetFileSeed), *m_console);
    if (line.command == Command::Discover) {
        m_discover = std::make_unique<DiscoverRun>(line, m_settings.netDetectTo, *m_console);
        // Connected before start(), so that a run which ends at once is not missed.
        connect(m_discover.get(), &DiscoverRun::finished, this, &CliApp::finish);
        m_discover->start();
        return ExitCode::Done;
    }
    // Created ahead of both kinds of modem job, because each of them logs to it.
    m_eventFile = std::make_unique<EventFile>(m_appDir + QStringLiteral("log/"),
                                              [this](const QString &why) { m_console->message(why); });
    return line.isFleet() ? startFleet() : startModemCommand();
}

ExitCode CliApp::startModemCommand()
{
    const CommandLine &line = *m_line;
    // A link on the command line replaces the one from settings.ini as a whole; the two are not
    // merged.
    std::optional<LinkTarget> target = line.link ? line.link : settingsLink(m_settings);
    // A dry run of a whole file only prints what it would send.
    const bool needsLink = !(line.command == Command::Write && line.dryRun && !line.onlyChanged);
    if (!target && needsLink) {
        m_console->message(QStringLiteral("no link: give --serial DEV or --host H, or choose one in the window "
                                          "(settings.ini in %1)")
                               .arg(m_appDir));
        return ExitCode::Usage;
    }
    const AnswerPolicy policy{line.store, line.yesOlder};
    // Only a write that needs no link gets here without a target, and it then works with a default
    // LinkTarget.
    m_station = std::make_unique<ModemStation>(target.value_or(LinkTarget{}), modemSetup(), m_descriptions, policy);
    // This has to precede the start of the command, so that a replaced clock or transport is in
    // place before the command uses the link.
    if (m_environment.prepareLink)
        m_environment.prepareLink(m_station->modem.link());
    connect(m_station.get(), &ModemStation::message, this, [this](const QString &text) { m_console->message(text); });
    connect(&m_station->eventLog, &EventLog::lineAdded, this, [this](const QString &text) { m_eventFile->add(text); });
    m_command = createModemCommand(*m_station, line, *m_console);
    // The code is held until the station calls back, so the run does not count as finished while
    // the station is still closing.
    connect(m_command.get(), &ModemCommand::finished, this,
            [this](ExitCode code) { m_station->closeWhenSettled([this, code] { finish(code); }); });
    m_command->start();
    return ExitCode::Done;
}

ExitCode CliApp::startFleet()
{
    const CommandLine &line = *m_line;
    const FleetList list = readFleetFile(line.fleetFile);
    if (!list.error.isEmpty()) {
        m_console->message(QStringLiteral("the fleet file %1 %2").arg(line.fleetFile, list.error));
        // Both codes end the run at once, as no FleetRun has been created; fileError decides which
        // of them is given.
        return list.fileError ? ExitCode::File : ExitCode::Usage;
    }
    // The fleet run borrows the console and the event file, which stay owned by this object and
    // must outlive it.
    m_fleet = std::make_unique<FleetRun>(line, list.entries, modemSetup(), m_descriptions, *m_console, m_eventFile.get(),
                                         m_environment.prepareLink);
    connect(m_fleet.get(), &FleetRun::finished, this, &CliApp::finish);
    m_fleet->start();
    return ExitCode::Done;
}

// The window's settings for every modem of the run: the same backups and
// conversation traces in the same program folder.
Modem::Setup CliApp::modemSetup() const
{
    Modem::Setup setup;
    setup.appDir = m_appDir;
    setup.idMask = m_settings.idMask.value_or(defaultIdentificationMask);
    // The same fallback as for convertRows in run(); if only one were changed, conversions and
    // modem commands would use different seeds.
    setup.setSeed = m_settings.setSeed.value_or(defaultSetFileSeed);
    setup.trace = switchedOn(m_settings.trace);
    setup.backup = switchedOn(m_settings.backup);
    return setup;
}

void CliApp::interrupt()
{
    if (m_finished)
        return;
    // The first call makes the count 1 and goes on to the job below; the second makes it 2 and
    // ends the run here.
    if (++m_interrupts > 1) {
        // The end path takes too long for the operator: the links close now.
        if (m_station)
            m_station->closeLink();
        if (m_fleet)
            m_fleet->closeAll();
        // Does not wait for the job. A code it reports afterwards is dropped by finish().
        finish(ExitCode::Interrupted);
        return;
    }
    // At most one of the three is set, since run() takes a single branch, so the order of these
    // tests does not matter.
    if (m_command)
        m_command->interrupt();
    else if (m_fleet)
        m_fleet->interrupt();
    else if (m_discover)
        m_discover->interrupt();
    else
        finish(ExitCode::Interrupted);
}

// The first code wins: after a second interrupt has stored Interrupted, a Done arriving late from
// the job changes nothing.
void CliApp::finish(ExitCode code)
{
    if (m_finished)
        return;
    m_finished = true;
    m_exitCode = exitStatus(code);
    // Emitting from the event loop lets start() or the job's signal return first, so a receiver
    // that destroys this object does not do so in the middle of their calls. isFinished() and
    // exitCode() are already valid before that.
    QTimer::singleShot(0, this, [this] { emit finished(m_exitCode); });
}

} // namespace z7::cli
