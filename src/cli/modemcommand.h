#pragma once

#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/options.h"
#include "cli/station.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace z7::cli {

// One command on one modem: started once, it runs its jobs on the station
// and ends once with an exit code. Results go to `output` (standard output,
// or a fleet's buffer), messages to the console.
class ModemCommand : public QObject
{
    Q_OBJECT
public:
    // Where a result file of a fleet goes: given the modem and the extension.
    using OutputName = std::function<QString(const TModemData &modem, const QString &extension)>;

    ModemCommand(ModemStation &station, const CommandLine &line, Console &console, QObject *parent = nullptr);

    void setOutput(QIODevice &output) { m_out = &output; }
    void setOutputName(OutputName name) { m_outputName = std::move(name); }

    void start();
    // A signal came: the running job ends through its end path (exit code 6).
    void interrupt();
    bool isFinished() const { return m_finished; }
    ExitCode exitCode() const { return m_code; }
    // The message the command ended with (empty when done without one).
    const QString &resultText() const { return m_resultText; }

signals:
    void finished(ExitCode code);

protected:
    virtual void run() = 0;

    // Runs first when the command ends, before its message is shown.
    virtual void ending() {}
    // Ends the command; a message goes to the console (and to the summary).
    void finish(ExitCode code, QString message = QString());
    // Ends with the exit code and the message of a job's result (none when
    // it is done).
    void finishWith(const JobResult &result);
    // Forgets what the questions of an earlier job left behind.
    void beginJob();
    Modem &modem() { return m_station.modem; }
    // Writes a result: into `file` when named (whole or not at all), else to
    // the output. False (and the command ends with 5) when it cannot.
    bool writeResult(const QByteArray &bytes, const QString &file);

    ModemStation &m_station;
    const CommandLine &m_line;
    Console &m_console;
    QIODevice *m_out;
    OutputName m_outputName;

private:
    bool m_finished = false;
    bool m_started = false;
    ExitCode m_code = ExitCode::Done;
    QString m_resultText;
};

std::unique_ptr<ModemCommand> createModemCommand(ModemStation &station, const CommandLine &line, Console &console);

// The commands, each in the file that holds it.
std::unique_ptr<ModemCommand> createIdentify(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createVersion(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createAesKey(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createLog(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createFlash(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createRead(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createWrite(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createDiff(ModemStation &station, const CommandLine &line, Console &console);
std::unique_ptr<ModemCommand> createTerminal(ModemStation &station, const CommandLine &line, Console &console);

} // namespace z7::cli
