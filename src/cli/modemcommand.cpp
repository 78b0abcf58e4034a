/*
 * Carries a modem command from start to its single end. start() hands over to the subclass's
 * run(), whose jobs report through finishWith() or finish(). Every ending passes through finish(),
 * where the first call fixes the exit code and message and later calls do nothing. The finished
 * signal follows from the event loop, so the owner hears of the end after the calling code has
 * returned.
 */
#include "cli/modemcommand.h"

#include "cli/outcome.h"
#include "core/fileutil.h"

#include <QIODevice>
#include <QTimer>

namespace z7::cli {

ModemCommand::ModemCommand(ModemStation &station, const CommandLine &line, Console &console, QObject *parent)
    : QObject(parent)
    , m_station(station)
    , m_line(line)
    , m_console(console)
    , m_out(&console.out())
{
    // A question no flag answers stays open: the job is ended (exit code 2).
    connect(&station.dialogs, &PolicyDialogs::unanswerable, this, [this] {
        // A question can still arrive while the ended command waits for its finished signal.
        if (m_finished)
            return;
        // A running job is only asked to stop here; the command ends once that job reports back.
        // With no job running nothing would report, so it ends at once.
        if (m_station.modem.jobs().running())
            m_station.modem.stopJob(QStringLiteral("a question no flag answers"));
        else
            finish(ExitCode::Usage);
    });
}

void ModemCommand::start()
{
    if (m_started)
        return;
    m_started = true;
    run();
}

void ModemCommand::interrupt()
{
    if (m_finished)
        return;
    if (m_started && m_station.modem.jobs().running()) {
        m_station.modem.stopJob(QStringLiteral("interrupted"));
        return;
    }
    finish(ExitCode::Interrupted, QStringLiteral("%1 interrupted").arg(commandName(m_line.command)));
}

void ModemCommand::finish(ExitCode code, QString message)
{
    if (m_finished)
        return;
    // Set before ending(), so a finish() call from inside that hook returns at once.
    m_finished = true;
    ending();
    const QStringList &unknown = m_station.dialogs.unknownQuestions();
    // An unanswered question outranks the code the stopped job produced, which would otherwise
    // hide the cause. A link failure keeps its own code and message.
    if (!unknown.isEmpty() && code != ExitCode::Link) {
        code = ExitCode::Usage;
        message = QStringLiteral("%1: the modem job asked \"%2\", which no flag answers; it was ended")
                      .arg(commandName(m_line.command), boxLines(unknown.front()));
    }
    m_code = code;
    m_resultText = message;
    if (!message.isEmpty())
        m_console.message(message);
    // Told from the event loop: the job that called here unwinds first.
    QTimer::singleShot(0, this, [this] { emit finished(m_code); });
}

void ModemCommand::finishWith(const JobResult &result)
{
    if (result.isDone()) {
        finish(ExitCode::Done);
        return;
    }
    finish(exitCodeOf(result, m_station.dialogs), failureText(result, m_station.dialogs, commandName(m_line.command)));
}

// To be called before each job: finish() and finishWith() judge the end by the dialogs' record, so
// an old question would be blamed on the new job.
void ModemCommand::beginJob()
{
    m_station.dialogs.clearRecord();
}

// On false the command has already finished, so the caller just returns.
bool ModemCommand::writeResult(const QByteArray &bytes, const QString &file)
{
    if (file.isEmpty()) {
        // A short write counts as a failure too: 100 of 120 bytes taken ends the command with the
        // File code.
        if (m_out->write(bytes) == bytes.size())
            return true;
        finish(ExitCode::File, QStringLiteral("the result could not be written: %1").arg(m_out->errorString()));
        return false;
    }
    try {
        savePrivateBytes(bytes, file);
    } catch (const FileError &error) {
        finish(ExitCode::File, error.message());
        return false;
    }
    return true;
}

// Returns null for Convert and Discover, which have no modem command; the caller must check for
// that.
std::unique_ptr<ModemCommand> createModemCommand(ModemStation &station, const CommandLine &line, Console &console)
{
    switch (line.command) {
    case Command::Identify: return createIdentify(station, line, console);
    case Command::Version: return createVersion(station, line, console);
    case Command::AesKey: return createAesKey(station, line, console);
    case Command::Log: return createLog(station, line, console);
    case Command::Flash: return createFlash(station, line, console);
    case Command::Read: return createRead(station, line, console);
    case Command::Write: return createWrite(station, line, console);
    case Command::Diff: return createDiff(station, line, console);
    case Command::Terminal: return createTerminal(station, line, console);
    case Command::Convert:
    case Command::Discover: break;
    }
    return nullptr;
}

} // namespace z7::cli
