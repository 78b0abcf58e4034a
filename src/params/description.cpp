/*
 * Reads the table of parameter descriptions, looks commands up in it and cuts values out of the
 * modem's answers. descriptionLines() filters the raw table for both the sorted DescriptionIndex
 * and commandsForModem(). getParameterData() finds a line by prefix and takes its tagged fields
 * off from left to right; extractAnswerValue() uses the type found there to bring switches to 1 or
 * 0. Text work is done on QString, with fromModem() and toModem() converting at the edges.
 */
#include "params/description.h"

#include "core/modeltable.h"
#include "core/modemtext.h"
#include "core/textutil.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

// The table is a resource of this static library; it must be registered by hand.
static void registerParamsResource()
{
    // The macro declares a function and cannot be used inside a namespace, so this helper stands
    // outside z7.
    Q_INIT_RESOURCE(params);
}

namespace z7 {

QList<QByteArray> builtInDescriptionTable()
{
    registerParamsResource();
    QFile file(QStringLiteral(":/params/paradesc.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray &line : lines) {
        // Splitting at the line feed leaves the carriage return of a CRLF ending on the line.
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QList<QByteArray> descriptionLines(const QList<QByteArray> &table)
{
    QList<QByteArray> lines;
    for (const QByteArray &raw : table) {
        const QByteArray line = raw.trimmed();
        // Tested before the comment check, so the end mark also works inside a line that starts
        // with ';'.
        if (line.contains("-EOF-"))
            break;
        if (!line.isEmpty() && !line.startsWith(';'))
            lines.append(line);
    }
    return lines;
}

DescriptionIndex::DescriptionIndex(const QList<QByteArray> &table)
{
    for (const QByteArray &line : descriptionLines(table))
        m_lines.append(fromModem(line));
    // The sort is stable, so lines that differ only in case keep the order of the table.
    std::stable_sort(m_lines.begin(), m_lines.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

namespace {

TParaType kindOf(char c)
{
    // Only lower-case letters are known; anything else gives ptNil, which the comparison treats as
    // read-only.
    switch (c) {
    case '-': return ptInf;
    case 'b': return ptBol;
    case 'r': return ptRad;
    case 'i': return ptInt;
    case 's': return ptStr;
    default: return ptNil;
    }
}

// The tag must be present, so callers test with contains() first; an index of -1 would make the
// cut at a meaningless place.
QString afterFirst(const QString &text, const QString &tag)
{
    return text.mid(text.indexOf(tag) + tag.size());
}

// Drops the first word of the rest (a rest without a blank stays).
QString withoutFirstWord(const QString &rest)
{
    const qsizetype blank = rest.indexOf(u' ');
    return blank < 0 ? rest : rest.mid(blank + 1).trimmed();
}

} // namespace

// Each step hands a shorter rest to the next. "Foo ;typ:i min:0 max:10 def:5 uni:'s' inf:Text"
// gives the key name Foo, ptInt, 0, 10 and 5, the unit s and the info Text.
TParaData DescriptionIndex::getParameterData(const QByteArray &command, const QByteArray &value) const
{
    TParaData data;
    data.astrParaValue = value;
    const QString key = fromModem(command);
    // An empty key would be a prefix of any line and so find a description that does not belong to
    // it.
    if (key.trimmed().isEmpty())
        return data;
    const int found = indexOfPrefix(key, m_lines);
    if (found < 0)
        return data;
    QString rest = m_lines[found];
    if (rest.contains(u';')) {
        data.astrKeyName = toModem(rest.left(rest.indexOf(u';')).trimmed());
        rest = afterFirst(rest, QStringLiteral(";")).trimmed();
    }
    if (rest.contains(QStringLiteral("typ:"))) {
        const QString after = afterFirst(rest, QStringLiteral("typ:"));
        data.ptype = after.isEmpty() ? ptNil : kindOf(static_cast<char>(after.front().unicode()));
        rest = after.mid(1).trimmed();
    }
    for (auto [tag, field] : {std::pair{"min:", &data.intMin}, std::pair{"max:", &data.intMax},
                              std::pair{"def:", &data.intDef}}) {
        const QString tagText = QLatin1String(tag);
        if (!rest.contains(tagText))
            continue;
        *field = leadingInteger(afterFirst(rest, tagText));
        // The first word goes, whichever tag it holds, so the table has to give min, max and def
        // in this order.
        rest = withoutFirstWord(rest);
    }
    if (rest.contains(QStringLiteral("uni:"))) {
        const QString u = afterFirst(rest, QStringLiteral("uni:"));
        // A quoted unit may contain blanks and ends at the second quote; an unquoted one ends at
        // the first blank.
        const qsizetype end = u.startsWith(u'\'') ? u.indexOf(u'\'', 1) : u.indexOf(u' ');
        if (end < 0) {
            rest = (u.startsWith(u'\'') ? u.mid(1) : u).trimmed();
        } else if (u.startsWith(u'\'')) {
            data.astrUnit = toModem(u.mid(1, end - 1));
            rest = u.mid(end + 1).trimmed();
        } else {
            data.astrUnit = toModem(u.left(end));
            rest = u.mid(end + 1).trimmed();
        }
    }
    if (rest.contains(QStringLiteral("inf:")))
        data.astrInfo = toModem(afterFirst(rest, QStringLiteral("inf:")));
    return data;
}

bool getParameterForModem(const QByteArray &line, quint8 modemType)
{
    QByteArray text = line.toLower();
    if (text.contains(';'))
        text = text.mid(text.indexOf(';') + 1).trimmed();
    const qsizetype at = text.indexOf("cfm:");
    if (at < 0)
        return false;
    bool ok = false;
    // The two hex digits are a bit mask: "cfm:05" has the bits 1 and 4, so a model whose
    // parameterMaskBit is 4 has the command and one with 2 does not.
    const int mask = text.mid(at + 4, 2).toInt(&ok, 16);
    if (!ok)
        return false;
    const ModelInfo *model = modelOfType(modemType);
    // A modem type without a model entry has no commands.
    return model && (mask & model->parameterMaskBit) != 0;
}

QList<QByteArray> commandsForModem(const QList<QByteArray> &table, quint8 modemType)
{
    QList<QByteArray> commands;
    for (const QByteArray &line : descriptionLines(table)) {
        if (!getParameterForModem(line, modemType))
            continue;
        const qsizetype cut = line.indexOf(" ;");
        // A line without a blank before its ';' adds no command.
        if (cut >= 0)
            commands.append(line.left(cut).trimmed());
    }
    return commands;
}

QString submenuText(const QString &command)
{
    const qsizetype blank = command.indexOf(u' ');
    // "DISPlay Autodimm" splits into "DISPlay" and, in commandText(), "Autodimm". A single word
    // gets ">" as its submenu, which rowKey() leaves out again when it joins the two.
    return blank < 0 ? QStringLiteral(">") : command.left(blank);
}

QString commandText(const QString &command)
{
    const qsizetype blank = command.indexOf(u' ');
    return blank < 0 ? command : command.mid(blank + 1);
}

QString rowKey(const QString &submenu, const QString &command)
{
    return submenu == QStringLiteral(">") ? command : submenu + u' ' + command;
}

// Strips the answer step by step: "Foo: 12 sec (default)" becomes "12 sec (default)", then "12
// sec", then "12". Only the first colon separates, so a value with a colon of its own stays whole.
QByteArray cleanAnswerValue(const QByteArray &line)
{
    QByteArray text = line.trimmed();
    if (text.contains(':'))
        text = text.mid(text.indexOf(':') + 1).trimmed();
    // After the name is gone, a remark in parentheses is all there is, so the value is empty.
    if (text.startsWith('('))
        return {};
    if (text.contains(" ("))
        text = text.left(text.indexOf(" (")).trimmed();
    for (const char *unit : {" sec", " min", " mV", " meters", " Beacons"}) {
        if (text.contains(unit))
            text = text.left(text.indexOf(unit)).trimmed();
    }
    // The marks round a text value come off last: ">abc<" gives "abc" and "><" an empty value.
    if (text.startsWith('>') && text.endsWith('<') && text.size() >= 2)
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

namespace {
// The lines of an answer without its prompts and empty lines.
QList<QByteArray> answerLines(const QByteArray &answer)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QList<QByteArray> lines;
    for (const QString &line : fromModem(answer).split(lineBreak)) {
        // Only a line that is nothing but the prompt is dropped; a prompt with text after it
        // stays.
        if (line.compare(QStringLiteral("cmd: "), Qt::CaseInsensitive) != 0 && !line.isEmpty())
            lines.append(toModem(line));
    }
    return lines;
}
} // namespace

QByteArray extractAnswerValue(const DescriptionIndex &index, const QByteArray &command, const QByteArray &answer)
{
    const TParaData data = index.getParameterData(command);
    const QList<QByteArray> lines = answerLines(answer);
    QByteArray value;
    // Here the value is worked out from the whole line: "STANDARD " with " 1200 baud" gives 1200,
    // and "ROBUST " with " 300 baud" gives r300. A line that fits no rule is returned as it is.
    if (lines.size() == 1 && command == "PACket Baud") {
        const QByteArray &line = lines.front();
        value = line;
        const std::pair<const char *, const char *> rules[] = {{" 1200 baud", "1200"}, {" 9600 baud", "9600"}};
        for (const auto &[speed, result] : rules) {
            if (line.contains(speed) && line.contains("STANDARD "))
                value = result;
        }
        const std::pair<const char *, const char *> robust[] = {{" 300 baud", "r300"}, {" 600 baud", "r600"}};
        for (const auto &[speed, result] : robust) {
            if (line.contains(speed) && line.contains("ROBUST "))
                value = result;
        }
    } else if (!lines.isEmpty()) {
        value = cleanAnswerValue(lines.front());
    }
    // Switches are brought to the numeric form that the description's default has; any other text
    // stays unchanged.
    if (data.ptype == ptBol) {
        if (value.toUpper() == "ON")
            value = "1";
        else if (value.toUpper() == "OFF")
            value = "0";
    }
    return value;
}

// Takes the name before the first colon of the answer and returns the known command it belongs to
// if that is not the one sent. An empty result means that no other command was recognised.
QByteArray otherCommandNamed(const DescriptionIndex &index, const QByteArray &sent, const QByteArray &answer)
{
    const QList<QByteArray> lines = answerLines(answer);
    if (lines.isEmpty() || !lines.front().contains(':'))
        return {};
    const QString name = fromModem(lines.front().left(lines.front().indexOf(':'))).simplified();
    // The modem may name only the last words of a command ("Autodimm" for
    // "DISPlay Autodimm"), and a setting carries its value after the command.
    const QString sentWords = u' ' + fromModem(sent).simplified() + u' ';
    // The blanks on both sides make whole words match, so "dimm" is not found within "Autodimm".
    if (name.isEmpty() || sentWords.contains(u' ' + name + u' ', Qt::CaseInsensitive))
        return {};
    for (const QString &line : index.lines()) {
        const QString known = line.left(line.indexOf(u';')).trimmed();
        // The name must equal a whole command of the table apart from case; an unknown name gives
        // the empty result.
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return toModem(known);
    }
    return {};
}

} // namespace z7
