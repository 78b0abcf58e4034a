/*
 * Runs one command on a list of modems. The parser gives entries that differ in name, address and
 * output name, and FleetRun gives each a console, a station and a command of its own. Control
 * keeps returning to startMore, which fills free places and ends the run when no member is left. A
 * started member stays Running after its command has finished, until its link has closed; only
 * then does its place come free. Results wait in the member's buffer and are printed as a block,
 * or within the JSON summary.
 */
#include "cli/fleet.h"

#include "cli/eventfile.h"
#include "cli/modemcommand.h"
#include "core/modemtext.h"
#include "core/textutil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace z7::cli {

namespace {
constexpr qint64 maxFleetFileSize = 1024 * 1024;
constexpr int maxModems = 1000;

// Takes 1 to 65535 in plain decimal. The pattern bars signs, leading zeros and more than five
// digits, so toInt cannot overflow; 70000 passes the pattern and fails the range check.
std::optional<int> portNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[1-9][0-9]{0,4}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const int port = text.toInt();
    return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// "host", "host:port", "[v6]:port" or "serial:/dev/...".
std::optional<LinkTarget> linkOf(const QString &text)
{
    LinkTarget target;
    if (text.startsWith(QStringLiteral("serial:"))) {
        target.kind = clCom;
        target.device = text.mid(7);
        return target.device.isEmpty() ? std::nullopt : std::optional<LinkTarget>(target);
    }
    target.kind = clLan;
    QString host = text;
    QString port;
    // Brackets set the host's own colons apart from the one before the port: "[a:b]:4000" gives
    // the host "a:b", the rest ":4000" and the port "4000".
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return std::nullopt;
        port = rest.mid(1);
        // The port is empty for "[a:b]" and for "[a:b]:" alike; only the second, with its dangling
        // colon, is refused.
        if (rest.startsWith(u':') && port.isEmpty())
            return std::nullopt;
    } else if (const qsizetype colon = text.lastIndexOf(u':'); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (port.isEmpty())
            return std::nullopt;
    }
    // A colon in the host and brackets must come together. "a:b:4000" was cut at its last colon to
    // the host "a:b" and is refused here, as its port would be a guess; "[host]" is refused too.
    if (host.isEmpty() || host.contains(u':') != text.startsWith(u'['))
        return std::nullopt;
    target.host = host;
    if (!port.isEmpty()) {
        const std::optional<int> number = portNumber(port);
        if (!number)
            return std::nullopt;
        target.port = *number;
    }
    return target;
}

QString timeText(qint64 ms)
{
    return QString::number(static_cast<double>(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}
} // namespace

// Makes one file name component of any text. Characters outside the ASCII set below become "_",
// path separators among them, so "a/b c" gives "a_b_c". An empty text gives "_", and a leading dot
// gets a "_" in front, which rules out ".." and hidden names. The cut comes last, so that prefix
// counts toward maxLength.
QString fileNamePart(const QString &text, qsizetype maxLength)
{
    QString part;
    for (QChar c : text) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.'
                          || c == u'-' || c == u'_';
        part += kept ? c : u'_';
    }
    if (part.isEmpty() || part.startsWith(u'.'))
        part.prepend(u'_');
    return part.left(maxLength);
}

QString fleetOutputFile(const QString &folder, const QString &namePart, const QString &serial, const QString &firmware,
                        const QString &stamp, const QString &extension)
{
    // 64 + 64 + 32 + the stamp, a number and the extension stay far below
    // the 255 bytes of a file name.
    const QString base = QStringLiteral("%1_%2_%3_%4")
                             .arg(fileNamePart(namePart), fileNamePart(serial), fileNamePart(firmware, 32),
                                  fileNamePart(stamp, 32));
    const QString suffix = u'.' + fileNamePart(extension, 16);
    const QDir dir(folder);
    QString name = dir.filePath(base + suffix);
    // Looks for a name that is not taken: after "x.json" come "x-2.json", "x-3.json" and so on, up
    // to 999.
    for (int n = 2; QFileInfo::exists(name) && n < 1000; ++n)
        name = dir.filePath(QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix));
    return name;
}

namespace {
// What two lines that reach the same modem have in common: the serial
// device (its real path when it exists), or the host and port.
QString modemAddress(const LinkTarget &target)
{
    if (target.kind == clCom) {
        const QFileInfo device(target.device);
        // Empty for a path that does not exist. For an existing one, a symbolic link and the
        // device behind it give the same address.
        const QString real = device.canonicalFilePath();
        return QStringLiteral("serial:") + (real.isEmpty() ? QDir::cleanPath(device.absoluteFilePath()) : real);
    }
    // This parses numeric addresses and looks up no names. Different spellings of one IPv6 address
    // compare equal, but a host name is only lowercased and does not match its numeric address.
    const QHostAddress address(target.host);
    const QString host = address.isNull() ? target.host.toLower() : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(target.port);
}

FleetList refusedList(int line, const QString &why)
{
    FleetList list;
    list.error = QStringLiteral("line %1: %2").arg(line).arg(why);
    return list;
}
} // namespace

FleetList parseFleetList(const QString &text)
{
    FleetList list;
    QSet<QString> names;
    QHash<QString, int> addressLines;    // where each modem was first named
    QHash<QString, int> namePartLines;   // where each output name was first given (case does not count)
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Counted from 1 with blank and comment lines included, as an editor does. It also serves
        // as the modem's folder name in imageFor.
        const int number = static_cast<int>(i + 1);
        const QStringList words = line.split(QRegularExpression(QStringLiteral("\\s+")));
        const std::optional<LinkTarget> target = words.size() <= 2 ? linkOf(words.front()) : std::nullopt;
        if (!target) {
            list.error = QStringLiteral("line %1: \"%2\" is not \"host[:port] [name]\" or \"serial:/dev/... [name]\"")
                             .arg(number)
                             .arg(escapedForDisplay(line));
            list.entries.clear();
            return list;
        }
        FleetEntry entry{*target, words.value(1), QString(), number};
        if (entry.name.isEmpty())
            entry.name = target->kind == clCom ? QFileInfo(target->device).fileName() : target->text();
        entry.namePart = fileNamePart(entry.name);
        if (names.contains(entry.name))
            return refusedList(number, QStringLiteral("the name \"%1\" is given twice").arg(escapedForDisplay(entry.name)));
        names.insert(entry.name);
        const QString address = modemAddress(entry.target);
        // An unknown address gives 0, which no line has, so above 0 means that the modem was
        // listed before.
        if (const int first = addressLines.value(address); first > 0) {
            return refusedList(number, QStringLiteral("%1 is the modem of line %2 already; one modem takes one session")
                                           .arg(escapedForDisplay(entry.target.text()))
                                           .arg(first));
        }
        addressLines.insert(address, number);
        // Names that differ can still give one file name: "a b" and "a_b" both become "a_b". The
        // key is lower case because some file systems do not tell the cases apart.
        const QString namePartKey = entry.namePart.toLower();
        if (const int first = namePartLines.value(namePartKey); first > 0) {
            return refusedList(number, QStringLiteral("the name \"%1\" gives the same output files as the name on line "
                                                      "%2 (\"%3\"); give the modems names that differ in letters or digits")
                                           .arg(escapedForDisplay(entry.name))
                                           .arg(first)
                                           .arg(entry.namePart));
        }
        namePartLines.insert(namePartKey, number);
        list.entries.append(entry);
        // Checked after the append, so 1000 modems pass and one more empties the list.
        if (list.entries.size() > maxModems) {
            list.error = QStringLiteral("more than %1 modems").arg(maxModems);
            list.entries.clear();
            return list;
        }
    }
    if (list.entries.isEmpty())
        list.error = QStringLiteral("lists no modem");
    return list;
}

FleetList readFleetFile(const QString &fileName)
{
    FleetList list;
    QFile file(fileName);
    // isFile turns away folders and devices. fileError lets the caller tell a file that cannot be
    // read from one with wrong content.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        list.error = QStringLiteral("cannot be read");
        list.fileError = true;
        return list;
    }
    // Asking for one byte above the limit shows that a file is too large without reading the rest
    // of it.
    const QByteArray bytes = file.read(maxFleetFileSize + 1);
    if (bytes.size() > maxFleetFileSize) {
        list.error = QStringLiteral("is larger than %1 bytes").arg(maxFleetFileSize);
        return list;
    }
    return parseFleetList(QString::fromUtf8(bytes));
}

// All that one modem needs for its run. Fields are destroyed from the last to the first, so the
// command goes before the station it works on, and the console before the buffer it writes to.
struct FleetRun::Member
{
    enum class State { Waiting, Running, Done };

    FleetEntry entry;
    QBuffer output;
    std::unique_ptr<Console> console;
    std::unique_ptr<ModemStation> station;
    std::unique_ptr<ModemCommand> command;
    CommandLine line;   // the fleet's, with this modem's copy of an image to flash
    QElapsedTimer time;
    qint64 ms = 0;
    State state = State::Waiting;
    ExitCode code = ExitCode::Done;
    QString result;
    QString outputFile;
};

FleetRun::FleetRun(const CommandLine &line, QList<FleetEntry> entries, const Modem::Setup &setup,
                   const ParameterDescriptions &descriptions, Console &console, EventFile *eventFile,
                   std::function<void(ModemLink &)> prepareLink, QObject *parent)
    : QObject(parent)
    , m_line(line)
    , m_setup(setup)
    , m_descriptions(descriptions)
    , m_console(console)
    , m_eventFile(eventFile)
    , m_prepareLink(std::move(prepareLink))
{
    for (FleetEntry &entry : entries) {
        auto member = std::make_unique<Member>();
        member->entry = std::move(entry);
        member->output.open(QIODevice::ReadWrite);
        m_members.push_back(std::move(member));
    }
}

FleetRun::~FleetRun() = default;

bool FleetRun::isSerial(const Member &member) const
{
    return member.entry.target.kind == clCom;
}

void FleetRun::start()
{
    startMore();
}

// Counts the running members afresh from their states, then starts waiting ones in list order: one
// serial link at a time, and network links up to m_line.jobs. With jobs at 2 and a list of serial,
// serial and three network modems, the first call starts the first serial modem and two network
// ones; a later close makes room for the next of its kind.
void FleetRun::startMore()
{
    int network = 0;
    bool serial = false;
    for (const auto &member : m_members) {
        if (member->state != Member::State::Running)
            continue;
        if (isSerial(*member))
            serial = true;
        else
            ++network;
    }
    for (const auto &member : m_members) {
        if (member->state != Member::State::Waiting || m_interrupted)
            continue;
        if (isSerial(*member)) {
            if (serial)
                continue;
            serial = true;
        } else {
            if (network >= m_line.jobs)
                continue;
            ++network;
        }
        startMember(*member);
    }
    const bool allDone = std::all_of(m_members.cbegin(), m_members.cend(),
                                     [](const auto &member) { return member->state == Member::State::Done; });
    // An interrupt after the end comes through here again, and m_done keeps the summary and the
    // signal from being repeated.
    if (allDone && !m_done) {
        m_done = true;
        const bool summaryWritten = printSummary();
        // The summary is written before this, because its own failure counts as a file error. That
        // is only the starting value: a member that was interrupted, code 6, still outranks it.
        ExitCode worst = m_outputLost || !summaryWritten ? ExitCode::File : ExitCode::Done;
        for (const auto &member : m_members)
            worst = worse(worst, member->code);
        if (m_outputLost || !summaryWritten)
            m_console.message(QStringLiteral("fleet: the results could not all be written: %1").arg(m_console.out().errorString()));
        emit finished(worst);
    }
}

void FleetRun::startMember(Member &member)
{
    member.state = Member::State::Running;
    member.time.start();
    const QString name = member.entry.name;
    // Results go to the member's buffer, while messages go straight to the shared standard error
    // under the modem's name. Quiet is on, so bars of several modems do not mix there.
    member.console = std::make_unique<Console>(member.output, m_console.err(), Console::Terminals{}, true, name);
    const AnswerPolicy policy{m_line.store, m_line.yesOlder};
    member.station = std::make_unique<ModemStation>(member.entry.target, m_setup, m_descriptions, policy);
    if (m_prepareLink)
        m_prepareLink(member.station->modem.link());
    Console &console = *member.console;
    connect(member.station.get(), &ModemStation::message, this, [&console](const QString &text) { console.message(text); });
    if (m_eventFile) {
        connect(&member.station->eventLog, &EventLog::lineAdded, this,
                [this, name](const QString &line) { m_eventFile->add(line, name); });
    }
    member.line = m_line;
    if (m_line.command == Command::Flash && !m_line.arguments.isEmpty())
        member.line.arguments.front() = imageFor(member);
    member.command = createModemCommand(*member.station, member.line, console);
    const QString outDir = m_line.outDir.isEmpty() ? QStringLiteral(".") : m_line.outDir;
    Member *self = &member;
    // The name is made when the command asks for it, since the serial number and firmware version
    // come from the modem's data. The member keeps it for the summary.
    member.command->setOutputName([self, outDir](const TModemData &modem, const QString &extension) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        self->outputFile = fleetOutputFile(outDir, self->entry.namePart, fromModem(modem.astrKvtSerNr),
                                           fromModem(modem.astrKvtFirmVer), stamp, extension);
        return self->outputFile;
    });
    connect(member.command.get(), &ModemCommand::finished, this,
            [this, self](ExitCode code) { memberFinished(*self, code); });
    if (!m_console.quiet())
        m_console.note(QStringLiteral("z7cli: [%1] %2 on %3\n").arg(name, commandName(m_line.command), member.entry.target.text()));
    // Comes last, so the output name and the finished handler are in place even if the command
    // ends at once.
    member.command->start();
}

// An update holds its image open for itself alone, as the window's does, so
// modems flashed at the same time each take a copy of their own.
QString FleetRun::imageFor(const Member &member)
{
    const QString image = m_line.arguments.front();
    if (!QFileInfo(image).isFile())
        return image;   // the update says what is wrong with it
    // Made for the first member that needs it and shared by the others; the folder and its copies
    // are removed when the run object is destroyed.
    if (!m_imageCopies)
        m_imageCopies = std::make_unique<QTemporaryDir>();
    const QString folder = m_imageCopies->filePath(QString::number(member.entry.line));
    const QString copy = folder + u'/' + QFileInfo(image).fileName();
    if (m_imageCopies->isValid() && QDir().mkpath(folder) && QFile::copy(image, copy))
        return copy;
    member.console->message(QStringLiteral("fleet: no copy of the image could be made for this modem; it flashes %1 itself, "
                                           "which an update running at the same time may hold")
                                .arg(QDir::toNativeSeparators(image)));
    return image;
}

// Takes the time and the result text while the command still exists. The state stays Running, so
// no other serial modem starts before this link has closed.
void FleetRun::memberFinished(Member &member, ExitCode code)
{
    member.ms = member.time.elapsed();
    member.code = code;
    member.result = member.command->resultText();
    member.station->closeWhenSettled([this, &member] { memberClosed(member); });
}

void FleetRun::memberClosed(Member &member)
{
    // Has to come before startMore, which would otherwise still count this member as running.
    member.state = Member::State::Done;
    if (!m_console.quiet())
        m_console.note(QStringLiteral("z7cli: [%1] %2 (%3) in %4\n")
                           .arg(member.entry.name, exitCodeWord(member.code))
                           .arg(exitStatus(member.code))
                           .arg(timeText(member.ms)));
    // JSON output goes into the summary instead. A block that cannot be written does not stop the
    // other modems; startMore turns it into a file error at the end.
    if (!m_line.json && !printBlock(member))
        m_outputLost = true;
    // The station goes once its command and its close have unwound.
    member.command.release()->deleteLater();
    // The release calls leave null pointers behind. interrupt and closeAll reach for them in
    // Running members only, so the state set above keeps those away.
    member.station.release()->deleteLater();
    startMore();
}

// A modem that printed nothing gets no heading and counts as written.
bool FleetRun::printBlock(const Member &member)
{
    const QByteArray &bytes = member.output.data();
    if (bytes.isEmpty())
        return true;
    QByteArray block = QStringLiteral("== %1 (%2) ==\n").arg(member.entry.name, member.entry.target.text()).toUtf8() + bytes;
    if (!bytes.endsWith('\n'))
        block += '\n';
    return writeWhole(m_console.out(), block);
}

bool FleetRun::printSummary()
{
    QIODevice &out = m_console.out();
    if (m_line.json) {
        QJsonArray modems;
        for (const auto &member : m_members) {
            QJsonObject object{{QStringLiteral("name"), member->entry.name},
                               {QStringLiteral("link"), member->entry.target.text()},
                               {QStringLiteral("code"), exitStatus(member->code)},
                               {QStringLiteral("result"), exitCodeWord(member->code)},
                               {QStringLiteral("message"), member->result},
                               {QStringLiteral("seconds"), static_cast<double>(member->ms) / 1000.0}};
            // Output that parses as JSON is nested as such, other text becomes a string, and empty
            // output leaves the key out.
            const QJsonDocument document = QJsonDocument::fromJson(member->output.data());
            if (!document.isNull())
                object.insert(QStringLiteral("output"), document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array()));
            else if (!member->output.data().isEmpty())
                object.insert(QStringLiteral("output"), QString::fromUtf8(member->output.data()));
            if (!member->outputFile.isEmpty())
                object.insert(QStringLiteral("file"), member->outputFile);
            modems.append(object);
        }
        return writeWhole(out, QJsonDocument(QJsonObject{{QStringLiteral("modems"), modems}}).toJson(QJsonDocument::Indented));
    }
    QList<QStringList> rows{{QStringLiteral("MODEM"), QStringLiteral("LINK"), QStringLiteral("TIME"), QStringLiteral("RESULT")}};
    for (const auto &member : m_members) {
        QString result = QStringLiteral("%1 %2").arg(exitStatus(member->code)).arg(exitCodeWord(member->code));
        // Only the first line is used, to keep one row per modem. The file name stands in when the
        // command succeeded and left no text.
        if (!member->result.isEmpty())
            result += QStringLiteral(": ") + member->result.section(u'\n', 0, 0);
        else if (!member->outputFile.isEmpty() && member->code == ExitCode::Done)
            result += QStringLiteral(": ") + member->outputFile;
        rows.append({member->entry.name, member->entry.target.text(), timeText(member->ms), result});
    }
    // Each of the first three columns is as wide as its longest cell, the heading included, plus
    // two spaces: a longest name of 8 characters gives 10. RESULT is last and needs no width.
    QList<qsizetype> widths(3, 0);
    for (const QStringList &row : rows) {
        for (int i = 0; i < 3; ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    QString text;
    for (const QStringList &row : rows)
        text += row[0].leftJustified(widths[0] + 2) + row[1].leftJustified(widths[1] + 2) + row[2].leftJustified(widths[2] + 2) + row[3] + u'\n';
    return writeWhole(out, text.toUtf8());
}

// Waiting members are settled here, while running ones end through their commands and the usual
// close. The flag is set first, so a startMore reached from within the loop starts nobody. The
// call at the end finishes the run when no member was running.
void FleetRun::interrupt()
{
    m_interrupted = true;
    for (const auto &member : m_members) {
        if (member->state == Member::State::Waiting) {
            member->state = Member::State::Done;
            member->code = ExitCode::Interrupted;
            member->result = QStringLiteral("not started");
        } else if (member->state == Member::State::Running) {
            member->command->interrupt();
        }
    }
    startMore();
}

// Closes the links without asking the commands to end. Waiting members have no station yet, and
// those that are done have given theirs up.
void FleetRun::closeAll()
{
    for (const auto &member : m_members) {
        if (member->state == Member::State::Running)
            member->station->closeLink();
    }
}

} // namespace z7::cli
