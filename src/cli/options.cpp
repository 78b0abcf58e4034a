/*
 * Turns the program's arguments into a checked CommandLine, or into an error text, a help request
 * or a version request. One table of commands gives the argument count and the allowed options,
 * and parseCommandLine() tests the input against it before it reads a value. The helpers then fill
 * in the link and the options, noting trouble in the error text of a shared Parse object; a
 * CommandLine is handed out only when that text is still empty. Nothing here opens a file or a
 * link, so a mistyped command line is refused before any work begins.
 */
#include "cli/options.h"

#include "cli/exitcode.h"

#include <QCommandLineParser>
#include <QHash>
#include <QSet>

#include <cmath>

namespace z7::cli {

namespace {
// One row of the command table. Options that are valid for other reasons, such as the link's or a
// fleet's, are not listed in a row; strayOption() checks those separately.
struct CommandInfo
{
    Command command;
    const char *name;
    int arguments;                 // how many the command takes
    QSet<QString> options;         // the options of its own
};

// Built on first use and never changed afterwards, so the pointers commandInfo() returns into it
// stay valid until the program ends. A command missing here cannot be typed, and commandName()
// gives an empty string for it.
const QList<CommandInfo> &commands()
{
    static const QList<CommandInfo> list = {
        {Command::Identify, "identify", 0, {QStringLiteral("json")}},
        {Command::Read, "read", 0, {QStringLiteral("out"), QStringLiteral("format")}},
        {Command::Write, "write", 1,
         {QStringLiteral("only-changed"), QStringLiteral("store"), QStringLiteral("dry-run"), QStringLiteral("no-backup"),
          QStringLiteral("json")}},
        {Command::Diff, "diff", 1, {QStringLiteral("json")}},
        {Command::Log, "log", 0, {QStringLiteral("out"), QStringLiteral("json")}},
        {Command::Flash, "flash", 1,
         {QStringLiteral("yes-older"), QStringLiteral("dry-run"), QStringLiteral("no-backup"), QStringLiteral("json")}},
        {Command::Version, "version", 0, {}},
        {Command::AesKey, "aes-key", 0, {QStringLiteral("from-file")}},
        {Command::Convert, "convert", 2, {QStringLiteral("model")}},
        {Command::Discover, "discover", 0,
         {QStringLiteral("to"), QStringLiteral("timeout"), QStringLiteral("json"), QStringLiteral("listen-port")}},
        {Command::Terminal, "terminal", 0, {}},
    };
    return list;
}

// Finds the row for a typed name, or null when there is none. The comparison is case-sensitive:
// "read" is found, "Read" is not.
const CommandInfo *commandInfo(const QString &name)
{
    for (const CommandInfo &info : commands()) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

// Options that choose the modem. They are accepted for a single modem, but not in a fleet, nor
// with convert or discover.
const QSet<QString> linkOptions = {QStringLiteral("serial"), QStringLiteral("baud"), QStringLiteral("host"),
                                   QStringLiteral("port")};
const QSet<QString> everyCommandsOptions = {QStringLiteral("app-dir"), QStringLiteral("quiet")};
const QSet<QString> fleetOptions = {QStringLiteral("jobs"), QStringLiteral("out-dir")};

// The serial speeds the serial component can set.
const QList<int> baudRates = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

// Reads a number strictly and returns nothing for text that breaks the form or lies outside min to
// max, both ends included. With 1 to 65535, "3000" gives 3000, while "03000", "+3000" and "70000"
// give nothing. A lone "0" passes the form check and is left to the range.
std::optional<int> plainNumber(const QString &text, int min, int max)
{
    // Plain decimal digits only: no sign, no blanks, no leading zeros.
    if (text.isEmpty() || text.size() > 9 || (text.size() > 1 && text.startsWith(u'0')))
        return std::nullopt;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // The limit of nine digits keeps the value at 999999999 or less, which fits a 32-bit int, so
    // the conversion cannot overflow.
    const int value = text.toInt();
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// The parsed options together with the error text the reading helpers share. It holds a reference
// to the parser, so it must not outlive it.
struct Parse
{
    QCommandLineParser &parser;
    QString error;

    // Empty when the option was not given, and also when it was given an empty value; isSet()
    // tells the two apart. When an option is repeated, the last value counts.
    QString value(const char *name) const { return parser.value(QString::fromLatin1(name)); }
    bool isSet(const char *name) const { return parser.isSet(QString::fromLatin1(name)); }

    // Reads a numeric option. Call it only for an option that is set, since the empty value of an
    // absent one would be reported as a bad number.
    std::optional<int> number(const char *name, int min, int max)
    {
        const std::optional<int> n = plainNumber(value(name), min, max);
        // An error noted earlier stays. The user's text is put in last, so a "%1" typed in it is
        // not taken for a placeholder.
        if (!n && error.isEmpty())
            error = QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"")
                        .arg(QLatin1String(name))
                        .arg(min)
                        .arg(max)
                        .arg(value(name));
        return n;
    }
};

// The names are matched exactly, in lower case; any other text gives nothing and the caller words
// the error.
std::optional<RowFormat> rowFormat(const QString &text)
{
    static const QHash<QString, RowFormat> formats = {{QStringLiteral("table"), RowFormat::Table},
                                                      {QStringLiteral("json"), RowFormat::Json},
                                                      {QStringLiteral("set"), RowFormat::Set},
                                                      {QStringLiteral("csv"), RowFormat::Csv}};
    const auto found = formats.constFind(text);
    return found == formats.cend() ? std::nullopt : std::optional<RowFormat>(*found);
}

// Declares every option of every command to the parser. At this stage the parser does not know
// which command will run, so a misplaced option passes here and is refused by strayOption().
void addOptions(QCommandLineParser &parser)
{
    // An option declared this way consumes the next argument as its value; without a value name Qt
    // treats the option as a plain flag, and its value would end up among the positional
    // arguments.
    const auto valued = [&parser](const char *name, const char *valueName) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QString::fromLatin1(valueName)));
    };
    const auto flag = [&parser](const char *name) { parser.addOption(QCommandLineOption(QString::fromLatin1(name))); };
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    flag("version");
    for (auto [name, valueName] : {std::pair{"serial", "dev"}, std::pair{"baud", "n"}, std::pair{"host", "host"},
                                   std::pair{"port", "port"}, std::pair{"app-dir", "dir"}, std::pair{"out", "file"},
                                   std::pair{"format", "format"}, std::pair{"from-file", "file"},
                                   std::pair{"model", "model"}, std::pair{"to", "addr"}, std::pair{"timeout", "s"},
                                   std::pair{"listen-port", "port"}, std::pair{"jobs", "n"},
                                   std::pair{"out-dir", "dir"}})
        valued(name, valueName);
    for (const char *name : {"quiet", "json", "only-changed", "store", "dry-run", "yes-older", "no-backup"})
        flag(name);
}

// Converts seconds to milliseconds, fractions included: "2.5" gives 2500, and the smallest value,
// "0.1", gives 100.
std::optional<int> timeoutMs(const QString &text)
{
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    // "nan" needs the finite test, since every comparison with it is false and the range check
    // alone would let it through.
    if (!ok || !std::isfinite(seconds) || seconds < 0.1 || seconds > 600)
        return std::nullopt;
    // Rounds instead of cutting off, because a decimal fraction times 1000 can land just below the
    // whole number. The upper limit gives 600000, well within an int.
    return static_cast<int>(std::lround(seconds * 1000));
}

// Fills in the link from the options. With neither --serial nor --host, line.link is left
// untouched, which is how later code can tell that no link was named.
void readLink(Parse &p, CommandLine &line)
{
    if (p.isSet("serial") && p.isSet("host")) {
        p.error = QStringLiteral("give either --serial or --host, not both");
        return;
    }
    if (p.isSet("baud") && !p.isSet("serial"))
        p.error = QStringLiteral("--baud goes with --serial");
    if (p.isSet("port") && !p.isSet("host"))
        p.error = QStringLiteral("--port goes with --host");
    if (p.isSet("serial")) {
        // Starts from the defaults of LinkTarget, so without --baud its own speed stays in place.
        LinkTarget target;
        target.kind = clCom;
        target.device = p.value("serial");
        if (target.device.isEmpty())
            p.error = QStringLiteral("--serial needs a device");
        if (p.isSet("baud")) {
            const std::optional<int> baud = plainNumber(p.value("baud"), 1, 4000000);
            // Two tests: the text must be a plain number, and the number must be in the list.
            // "9600" passes; "10000" is a good number but not a listed speed.
            if (!baud || !baudRates.contains(*baud))
                p.error = QStringLiteral("--baud takes one of 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, "
                                         "230400, 460800, 921600, not \"%1\"")
                              .arg(p.value("baud"));
            else
                target.baud = *baud;
        }
        line.link = target;
    } else if (p.isSet("host")) {
        LinkTarget target;
        target.kind = clLan;
        target.host = p.value("host");
        if (target.host.isEmpty())
            p.error = QStringLiteral("--host needs a host name or address");
        if (p.isSet("port")) {
            // On a bad port number() has already noted the error, so nothing more is needed here.
            if (const std::optional<int> port = p.number("port", 1, 65535))
                target.port = *port;
        }
        line.link = target;
    }
}

// Copies the options into the line without asking which command runs; strayOption() must have
// refused the misplaced ones before. Absent flags become false and absent texts empty.
void readCommandOptions(Parse &p, CommandLine &line)
{
    line.appDir = p.value("app-dir");
    line.quiet = p.isSet("quiet");
    line.json = p.isSet("json");
    line.out = p.value("out");
    line.onlyChanged = p.isSet("only-changed");
    line.store = p.isSet("store");
    line.dryRun = p.isSet("dry-run");
    line.yesOlder = p.isSet("yes-older");
    line.noBackup = p.isSet("no-backup");
    line.fromFile = p.value("from-file");
    line.model = p.value("model");
    line.to = p.value("to");
    line.outDir = p.value("out-dir");
    // This and the following blocks write only when the option was given and valid, so the
    // defaults of CommandLine survive otherwise.
    if (p.isSet("format")) {
        if (const std::optional<RowFormat> format = rowFormat(p.value("format")))
            line.format = *format;
        else
            p.error = QStringLiteral("--format takes table, json, set or csv, not \"%1\"").arg(p.value("format"));
    }
    if (p.isSet("timeout")) {
        if (const std::optional<int> ms = timeoutMs(p.value("timeout")))
            line.timeoutMs = *ms;
        else
            p.error = QStringLiteral("--timeout takes seconds from 0.1 to 600, not \"%1\"").arg(p.value("timeout"));
    }
    if (p.isSet("listen-port")) {
        // Zero is allowed here, unlike for --port: it asks for any free port to listen on.
        if (const std::optional<int> port = p.number("listen-port", 0, 65535))
            line.listenPort = *port;
    }
    if (p.isSet("jobs")) {
        // At least one, since a fleet with no place for a running modem would never get on.
        if (const std::optional<int> jobs = p.number("jobs", 1, 64))
            line.jobs = *jobs;
    }
    // An option given with an empty value, as from an unset shell variable, would look the same as
    // one not given. It is refused here so that, for --out, the result does not quietly go to
    // standard output instead.
    if (p.isSet("from-file") && line.fromFile.isEmpty())
        p.error = QStringLiteral("--from-file needs a file");
    if (p.isSet("out") && line.out.isEmpty())
        p.error = QStringLiteral("--out needs a file");
}

// Every option given must belong to the command (or to every command).
QString strayOption(const QCommandLineParser &parser, const CommandInfo &info, bool fleet)
{
    for (const QString &name : parser.optionNames()) {
        const QString longName = name == QStringLiteral("h") ? QStringLiteral("help") : name;
        if (everyCommandsOptions.contains(longName) || info.options.contains(longName))
            continue;
        // convert and discover talk to no chosen modem, so a link given with them is refused
        // rather than ignored.
        if (linkOptions.contains(longName) && !fleet && info.command != Command::Convert
            && info.command != Command::Discover)
            continue;
        if (fleetOptions.contains(longName) && fleet)
            continue;
        // Has to come before the general message, which would blame the command: "fleet FILE read
        // --host H" is wrong because of the fleet, not because of read.
        if (fleet && linkOptions.contains(longName))
            return QStringLiteral("--%1 does not go with fleet: the fleet file names each modem's link").arg(longName);
        return QStringLiteral("--%1 does not go with %2").arg(longName, QLatin1String(info.name));
    }
    return QString();
}
} // namespace

// The link as text for people. A colon in the host marks an IPv6 address, which needs brackets to
// keep it apart from the port: "fe80::1" with port 3000 gives "[fe80::1]:3000", while "modem1"
// gives "modem1:3000".
QString LinkTarget::text() const
{
    if (kind == clCom)
        return QStringLiteral("serial:") + device;
    return host.contains(u':') ? QStringLiteral("[%1]:%2").arg(host).arg(port) : QStringLiteral("%1:%2").arg(host).arg(port);
}

// The reverse of commandInfo(): from the value to the name the user types, so messages and the
// command line share one spelling.
QString commandName(Command command)
{
    for (const CommandInfo &info : commands()) {
        if (info.command == command)
            return QLatin1String(info.name);
    }
    return QString();
}

// The checks run from general to particular, and the first stage that fails decides the message.
// commandLine is set only at the very end, so a caller looks at error, help and version first.
ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    ParsedCommandLine result;
    QCommandLineParser parser;
    addOptions(parser);
    // parse() reports a problem and returns, where process() would print it and end the program
    // itself. It skips the first entry as the program's name, so one is put in front.
    if (!parser.parse(QStringList{QStringLiteral("z7cli")} + arguments)) {
        result.error = parser.errorText();
        return result;
    }
    // Help and version are answered before the command is looked at, so "z7cli --help" works
    // without one. An unknown option has already failed above, even next to --help.
    if (parser.isSet(QStringLiteral("help"))) {
        result.help = true;
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.version = true;
        return result;
    }
    QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        result.error = QStringLiteral("no command given (z7cli --help lists them)");
        return result;
    }
    CommandLine line;
    if (positional.front() == QStringLiteral("fleet")) {
        // Three words at least: "fleet", the file and the command. This also guarantees that one
        // word is left after the removal below, so front() is valid.
        if (positional.size() < 3) {
            result.error = QStringLiteral("fleet needs a file and a command: z7cli fleet FILE COMMAND ...");
            return result;
        }
        line.fleetFile = positional.at(1);
        // What remains has the same form as a command for one modem. "fleet list.txt write a.set"
        // leaves "write a.set", so the checks below serve both cases.
        positional.remove(0, 2);
    }
    const CommandInfo *info = commandInfo(positional.front());
    if (!info) {
        result.error = QStringLiteral("unknown command \"%1\" (z7cli --help lists them)").arg(positional.front());
        return result;
    }
    line.command = info->command;
    line.arguments = positional.mid(1);
    const QString name = QLatin1String(info->name);
    // The count must match exactly; a surplus word is refused, since it is often a mistyped option
    // or a file name with an unquoted blank.
    if (line.arguments.size() != info->arguments) {
        result.error = info->arguments == 0
                           ? QStringLiteral("%1 takes no arguments, got \"%2\"").arg(name, line.arguments.join(u' '))
                           : QStringLiteral("%1 takes %2 file arguments, got %3").arg(name).arg(info->arguments).arg(line.arguments.size());
        return result;
    }
    if (line.isFleet() && !line.needsModem()) {
        result.error = QStringLiteral("%1 does not run in a fleet").arg(name);
        return result;
    }
    // Needs a test of its own: terminal does use a modem, so the check above lets it pass.
    if (line.isFleet() && line.command == Command::Terminal) {
        result.error = QStringLiteral("terminal does not run in a fleet");
        return result;
    }
    // Must come after the command and the fleet are known, as both decide which options fit.
    if (const QString stray = strayOption(parser, *info, line.isFleet()); !stray.isEmpty()) {
        result.error = stray;
        return result;
    }
    // strayOption() lets --out pass for read and log, since it is in their rows. In a fleet every
    // modem would share that one file.
    if (line.isFleet() && parser.isSet(QStringLiteral("out")))
        result.error = QStringLiteral("--out does not go with fleet: each modem gets a file of its own (--out-dir)");

    // Starts with the error found so far, so a refused --out still counts after the values are
    // read.
    Parse p{parser, result.error};
    readLink(p, line);
    readCommandOptions(p, line);
    // The test for an earlier error keeps the more exact message when --from-file was given but
    // empty.
    if (line.command == Command::AesKey && line.fromFile.isEmpty() && p.error.isEmpty())
        p.error = QStringLiteral("aes-key needs --from-file FILE (the key is never typed on the command line)");
    if (!p.error.isEmpty()) {
        result.error = p.error;
        return result;
    }
    result.commandLine = line;
    return result;
}

// Written by hand, not made from the table: a new command or option, or a changed limit or
// default, has to be entered here as well. The exit codes are appended from exitCodeHelp(), so
// their list is kept in one place.
QString helpText()
{
    return QStringLiteral(
               "Usage: z7cli [LINK] COMMAND [options]\n"
               "Every modem job of Z7config from the command line, for one modem or a whole station.\n"
               "\n"
               "Commands:\n"
               "  identify [--json]                      who the modem is\n"
               "  read [--out FILE] [--format table|json|set|csv]\n"
               "                                         the modem's settings\n"
               "  write FILE [--only-changed] [--store] [--dry-run] [--no-backup] [--json]\n"
               "                                         a set file into the modem\n"
               "  diff FILE [--json]                     the modem's settings against a set file\n"
               "  log [--out FILE] [--json]              the modem's log (to standard output without --out)\n"
               "  flash IMAGE [--yes-older] [--dry-run] [--no-backup] [--json]\n"
               "                                         a firmware image into the modem's flash\n"
               "  version                                the modem's version report\n"
               "  aes-key --from-file FILE               the initial AES key from a file\n"
               "  convert IN OUT [--model MODEL]         set file <-> CSV or JSON (by the names' extensions)\n"
               "  discover [--to ADDR[:PORT]] [--timeout S] [--listen-port P] [--json]\n"
               "                                         modems on the local network\n"
               "  terminal                               stdin to the modem, the modem to stdout; Ctrl-] ends\n"
               "  fleet FILE COMMAND ... [--jobs N] [--out-dir DIR]\n"
               "                                         the command on every modem FILE lists\n"
               "\n"
               "LINK (without it, the link of settings.ini):\n"
               "  --serial DEV [--baud N]                a serial port (115200 baud unless given)\n"
               "  --host H [--port P]                    a modem on the network (port 3000 unless given)\n"
               "\n"
               "Options:\n"
               "  --app-dir DIR        keep settings.ini and log/ in DIR, as z7config --app-dir does\n"
               "  --quiet              no progress on standard error\n"
               "  --json               results as JSON (write, flash, log: how the job ended and what it did)\n"
               "  --out FILE           write the result into FILE\n"
               "  --format F           read's output: table (the default), json, set (a set file) or csv\n"
               "  --only-changed       write: read first and send only the settings that differ\n"
               "  --store              write: store the settings in the modem's non-volatile memory (SAP)\n"
               "  --dry-run            write: print the commands it would send, send nothing;\n"
               "                       flash: compare the image's date with the flash's, send none of it\n"
               "  --yes-older          flash: also an image older than or as old as the modem's firmware\n"
               "  --no-backup          write, flash: no backup of the modem's settings in settings/backup/ first\n"
               "  --from-file FILE     aes-key: the file that holds the key\n"
               "  --model MODEL        convert: the model (KR-330, KR-320, KR-310) when the files do not say\n"
               "  --to ADDR[:PORT]     discover: ask these addresses (comma-separated) instead of broadcasting\n"
               "  --timeout S          discover: how long to listen for answers (2 s unless given)\n"
               "  --listen-port P      discover: the UDP port to send from and listen on (1101; 0 any free one)\n"
               "  --jobs N             fleet: how many network modems at once (4 unless given; serial\n"
               "                       ports always one at a time)\n"
               "  --out-dir DIR        fleet: where the per-modem files of read and log go (the current folder)\n"
               "  -h, --help           this text\n"
               "  --version            the program's version\n"
               "\n"
               "A question the window would ask is never answered silently: writing stores only with\n"
               "--store, and an image that is not newer than the modem's firmware is flashed only with\n"
               "--yes-older; without it the command stops before it changes anything and says so.\n"
               "write and flash first save the modem's settings as a set file in settings/backup/ of the\n"
               "program folder (unless --no-backup); no backup, no change.\n"
               "\n")
           + exitCodeHelp();
}

} // namespace z7::cli
