#pragma once

#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/options.h"
#include "cli/station.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;

namespace z7::cli {

class EventFile;
class ModemCommand;

// One modem of a fleet file.
struct FleetEntry
{
    LinkTarget target;
    QString name;       // the line's name, else the host or the device's name
    QString namePart;   // the name as the first part of its output files: unique in the file
    int line = 0;
};

struct FleetList
{
    QList<FleetEntry> entries;
    QString error;
    bool fileError = false;   // the file itself could not be read
};

// A fleet file: one modem a line, "host[:port] [name]" or
// "serial:/dev/... [name]"; blank lines and lines starting with "#" are
// skipped. Refused before anything runs: a name given twice, two lines that
// reach the same modem (the same host and port, or the same serial device),
// and two names that would give the same output files.
FleetList parseFleetList(const QString &text);
// At most 1 MiB and 1,000 modems, from a plain file.
FleetList readFleetFile(const QString &fileName);

// A name as a part of a file name: letters, digits, ".", "-" and "_" stay,
// anything else becomes "_"; at most `maxLength` characters.
QString fileNamePart(const QString &text, qsizetype maxLength = 64);

// The file for a modem's output in `folder`: "<name>_<serial>_<firmware>_<stamp>.<extension>",
// each part safe and short enough that the name fits every file system;
// a number goes before the extension when a file of that name is there, so
// no file is ever replaced.
QString fleetOutputFile(const QString &folder, const QString &namePart, const QString &serial, const QString &firmware,
                        const QString &stamp, const QString &extension);

// The same command on every modem of a fleet, each with a station of its
// own on the one event loop: up to `jobs` network modems at once, serial
// ports one at a time. A modem that fails never stops the others. At the
// end, a summary (modem, result, time) and the highest exit code.
class FleetRun : public QObject
{
    Q_OBJECT
public:
    FleetRun(const CommandLine &line, QList<FleetEntry> entries, const Modem::Setup &setup,
             const ParameterDescriptions &descriptions, Console &console, EventFile *eventFile,
             std::function<void(ModemLink &)> prepareLink = {}, QObject *parent = nullptr);
    ~FleetRun() override;

    void start();
    // A signal: running commands end through their end paths, waiting ones never start.
    void interrupt();
    // A second signal: every link closes at once.
    void closeAll();

signals:
    void finished(ExitCode code);

private:
    struct Member;

    void startMore();
    void startMember(Member &member);
    void memberFinished(Member &member, ExitCode code);
    void memberClosed(Member &member);
    bool printBlock(const Member &member);
    bool printSummary();
    bool isSerial(const Member &member) const;
    QString imageFor(const Member &member);

    const CommandLine &m_line;
    bool m_outputLost = false;   // a block of the results could not be written
    Modem::Setup m_setup;
    const ParameterDescriptions &m_descriptions;
    Console &m_console;
    EventFile *m_eventFile;
    std::function<void(ModemLink &)> m_prepareLink;   // see CliEnvironment
    std::vector<std::unique_ptr<Member>> m_members;
    std::unique_ptr<QTemporaryDir> m_imageCopies;   // a flash's image, one copy per modem
    bool m_interrupted = false;
    bool m_done = false;
};

} // namespace z7::cli
