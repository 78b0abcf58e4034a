/*
 * Reads and writes the program's settings as an INI file. Loading parses the bytes into nested
 * maps with lower-case names, from which text and integer fetch typed values; what is absent or
 * malformed stays an empty optional. Saving builds the complete text in memory and hands it to
 * saveBytes, so a failed write surfaces as FileError.
 */
#include "core/settingsfile.h"

#include "core/fileutil.h"

#include <QFile>
#include <QMap>

namespace z7 {

namespace {
using Sections = QMap<QString, QMap<QString, QString>>;   // lower-case names

// Names are trimmed and lowered, so lookups ignore case. A key given twice in a section keeps its
// last value, and a section that appears twice is merged.
Sections parseIni(const QByteArray &content)
{
    Sections sections;
    QString section;
    for (const QByteArray &rawLine : content.split('\n')) {
        // Trimming also removes the carriage return left by splitting CRLF lines at the line feed.
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed().toLower();
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Drops lines without "=", with nothing before it, or ahead of the first section. Only the
        // first "=" separates, so "a=b=c" gives key "a" and value "b=c".
        if (equals > 0 && !section.isEmpty())
            sections[section].insert(line.left(equals).trimmed().toLower(), line.mid(equals + 1).trimmed());
    }
    return sections;
}

// A key present with nothing after "=" yields an empty string, not nullopt.
std::optional<QString> text(const Sections &sections, const char *section, const char *key)
{
    const auto s = sections.constFind(QString::fromLatin1(section).toLower());
    if (s == sections.cend())
        return std::nullopt;
    const auto k = s->constFind(QString::fromLatin1(key).toLower());
    if (k == s->cend())
        return std::nullopt;
    return *k;
}

std::optional<int> integer(const Sections &sections, const char *section, const char *key)
{
    const std::optional<QString> value = text(sections, section, key);
    bool ok = false;
    // An absent value leaves ok false, so it ends as nullopt just like text that is no decimal int
    // or is out of range.
    const int number = value ? value->toInt(&ok) : 0;
    return ok ? std::optional<int>(number) : std::nullopt;
}
} // namespace

AppSettings loadSettings(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Sections sections = parseIni(file.readAll());
    AppSettings settings;
    settings.mainLeft = integer(sections, "PRG", "MainLeft");
    settings.mainTop = integer(sections, "PRG", "MainTop");
    settings.comLan = integer(sections, "MDM", "ComLan");
    settings.comPort = integer(sections, "MDM", "ComPort");
    settings.lanHost = text(sections, "MDM", "LanHost");
    settings.lanPort = integer(sections, "MDM", "LanPort");
    if (settings.lanPort && (*settings.lanPort < 1 || *settings.lanPort > 65535))
        settings.lanPort.reset();   // the port field's default stands in
    settings.comDevice = text(sections, "MDM", "ComDevice");
    settings.netDetectTo = text(sections, "MDM", "NetDetectTo");
    settings.firmwareServer = text(sections, "MDM", "FirmwareServer");
    settings.trace = integer(sections, "MDM", "Trace");
    settings.backup = integer(sections, "MDM", "Backup");
    // Parsed apart from integer() because the mask is hexadecimal and uses all 32 bits: 80000000
    // would not fit an int.
    if (const std::optional<QString> mask = text(sections, "MDM", "IdMask")) {
        bool ok = false;
        const quint32 value = mask->toUInt(&ok, 16);
        if (ok)
            settings.idMask = value;
    }
    if (const std::optional<QString> seed = text(sections, "MDM", "SetSeed")) {
        bool ok = false;
        const quint64 value = seed->toULongLong(&ok, 16);
        if (ok)
            settings.setSeed = value;
    }
    return settings;
}

// The old file is not merged in: comments and keys that AppSettings does not know are gone after a
// save.
void saveSettings(const QString &fileName, const AppSettings &settings)
{
    QString out;
    auto line = [&out](const char *key, const QString &value) {
        out += QLatin1String(key) + u'=' + value + QStringLiteral("\r\n");
    };
    // Values written through a fallback come back set on the next load: an empty comPort is saved
    // as -1 and read as -1.
    auto number = [](const std::optional<int> &value, int fallback) { return QString::number(value.value_or(fallback)); };
    out += QStringLiteral("[PRG]\r\n");
    line("MainLeft", number(settings.mainLeft, 0));
    line("MainTop", number(settings.mainTop, 0));
    out += QStringLiteral("[MDM]\r\n");
    line("ComLan", number(settings.comLan, 0));
    line("ComPort", number(settings.comPort, -1));
    line("LanHost", settings.lanHost.value_or(factoryLanHost));
    line("LanPort", number(settings.lanPort, 3000));
    line("ComDevice", settings.comDevice.value_or(QString()));
    // From here on an empty value writes no line, so it is still empty after reloading. The mask
    // is padded to 8 digits, making 0x1F "0000001F"; the seed is padded to 16.
    if (settings.idMask)
        line("IdMask", QString::number(*settings.idMask, 16).rightJustified(8, u'0').toUpper());
    if (settings.setSeed)
        line("SetSeed", QString::number(*settings.setSeed, 16).rightJustified(16, u'0').toUpper());
    if (settings.netDetectTo)
        line("NetDetectTo", *settings.netDetectTo);
    if (settings.firmwareServer)
        line("FirmwareServer", *settings.firmwareServer);
    // Leaving the line out keeps an unset switch on, since switchedOn treats empty as 1.
    if (settings.trace)
        line("Trace", QString::number(*settings.trace));
    if (settings.backup)
        line("Backup", QString::number(*settings.backup));
    // UTF-8 matches what parseIni decodes, so host names and paths beyond ASCII survive the round
    // trip.
    saveBytes(out.toUtf8(), fileName);
}

} // namespace z7
