#pragma once

#include "link/linkkind.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace z7::cli {

// Where a modem is: a serial device or a Telnet host.
struct LinkTarget
{
    TComLan kind = clNil;
    QString device;
    int baud = 115200;
    QString host;
    int port = 3000;

    // "serial:/dev/ttyUSB0" or "host:port", as a fleet file writes it.
    QString text() const;
};

enum class Command { Identify, Read, Write, Diff, Log, Flash, Version, AesKey, Convert, Discover, Terminal };

enum class RowFormat { Table, Json, Set, Csv };

// One z7cli command line, checked.
struct CommandLine
{
    Command command = Command::Identify;
    QStringList arguments;           // the command's own: FILE, IMAGE, IN OUT
    QString fleetFile;               // set: the command runs on every modem listed there

    std::optional<LinkTarget> link;  // none: the link of settings.ini
    QString appDir;                  // empty: the program folder as the window chooses it
    bool quiet = false;

    bool json = false;
    QString out;
    std::optional<RowFormat> format;   // none: by --out's extension, else a table
    bool onlyChanged = false;
    bool store = false;
    bool dryRun = false;
    bool yesOlder = false;
    bool noBackup = false;
    QString fromFile;
    QString model;
    QString to;
    int timeoutMs = 2000;
    int listenPort = 1101;
    int jobs = 4;
    QString outDir;

    bool isFleet() const { return !fleetFile.isEmpty(); }
    // The commands that talk to a modem.
    bool needsModem() const { return command != Command::Convert && command != Command::Discover; }
};

struct ParsedCommandLine
{
    std::optional<CommandLine> commandLine;
    QString error;          // why the command line is refused (exit code 2)
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program's name.
ParsedCommandLine parseCommandLine(const QStringList &arguments);

QString commandName(Command command);

// --help: every command, option and exit code.
QString helpText();

} // namespace z7::cli
