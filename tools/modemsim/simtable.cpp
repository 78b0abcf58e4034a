/*
 * Turns the text resource of setting descriptions into a list of parameters that the whole
 * simulator shares. The first call of builtIn() registers the resource, reads it and parses it
 * line by line; later calls return the same table. A line gives the command before its first
 * semicolon and tagged fields after it, and choice texts are cut from the description once the
 * kind is known. Lookups return pointers into the table's own list.
 */
#include "modemsim/simtable.h"

#include <QFile>

// The table is a resource of this static library; it must be registered by hand.
static void registerSimulatorResource()
{
    // Qt's macro declares a function of the global namespace, so this wrapper has to stay outside
    // z7::sim.
    Q_INIT_RESOURCE(modemsim);
}

namespace z7::sim {

namespace {
// The whole value must match, in lower case; "B" or an empty value gives Unknown, and
// factoryReset() then sets no value for the parameter.
SimKind kindOf(const QByteArray &letter)
{
    if (letter == "-")
        return SimKind::Info;
    if (letter == "b")
        return SimKind::Switch;
    if (letter == "r")
        return SimKind::Choice;
    if (letter == "i")
        return SimKind::Range;
    if (letter == "s")
        return SimKind::Text;
    return SimKind::Unknown;
}

// "0: IN-8 (AUX)<cr>1: MIC" after the description: the choices' texts.
QList<QByteArray> choicesOf(const QByteArray &info)
{
    QList<QByteArray> choices;
    const QList<QByteArray> parts = info.split('\n');
    // Part 0 is the description, so choices start at 1. The printed number is cut off, which
    // leaves the order of the lines to tell the choices apart: "0: IN-8 (AUX)" becomes "IN-8
    // (AUX)". A line without a colon is kept whole, as indexOf gives -1 and the cut starts at 0.
    for (qsizetype i = 1; i < parts.size(); ++i)
        choices.append(parts[i].mid(parts[i].indexOf(':') + 1).trimmed());
    return choices;
}

// The fields after the ";": tag and value, in any order; "inf:" takes the
// rest of the line and a unit may be quoted.
void readFields(QByteArray rest, SimParameter &parameter)
{
    QByteArray info;
    while (!(rest = rest.trimmed()).isEmpty()) {
        if (rest.startsWith("inf:")) {
            info = rest.mid(4).replace("<cr>", "\n");
            break;
        }
        if (rest.startsWith("uni:'")) {
            const qsizetype close = rest.indexOf('\'', 5);
            // Without a closing quote the unit takes all the remaining text, and no further fields
            // are read.
            parameter.unit = rest.mid(5, close < 0 ? -1 : close - 5);
            rest = close < 0 ? QByteArray() : rest.mid(close + 1);
            continue;
        }
        const qsizetype blank = rest.indexOf(' ');
        const QByteArray field = rest.left(blank);
        rest = blank < 0 ? QByteArray() : rest.mid(blank);
        const QByteArray tag = field.left(4);
        const QByteArray value = field.mid(4);
        if (tag == "cfm:")
            parameter.mask = static_cast<quint8>(value.toUInt(nullptr, 16));
        else if (tag == "typ:")
            parameter.kind = kindOf(value);
        else if (tag == "min:")
            parameter.min = value.toInt();
        else if (tag == "max:")
            parameter.max = value.toInt();
        else if (tag == "def:")
            parameter.def = value.toInt();
        else if (tag == "uni:")
            parameter.unit = value;
    }
    // Done after the loop because the kind decides whether the description holds choices. A "typ:"
    // after "inf:" would be part of the description and not be seen.
    if (parameter.kind == SimKind::Choice)
        parameter.choices = choicesOf(info);
}
} // namespace

SimParameterTable::SimParameterTable(const QByteArray &text)
{
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        // The marker ends the table wherever it stands in a line; text below it is not read.
        if (line.contains("-EOF-"))
            break;
        const qsizetype semicolon = line.indexOf(';');
        // Skips lines without a semicolon as well as those that begin with one, so no parameter
        // gets an empty command.
        if (line.isEmpty() || semicolon <= 0)
            continue;
        SimParameter parameter;
        parameter.command = line.left(semicolon).trimmed();
        readFields(line.mid(semicolon + 1), parameter);
        m_parameters.append(parameter);
    }
}

const SimParameterTable &SimParameterTable::builtIn()
{
    static const SimParameterTable table = [] {
        registerSimulatorResource();
        QFile file(QStringLiteral(":/modemsim/paradesc.txt"));
        // If the resource cannot be opened the table is empty, and every command is then unknown.
        return SimParameterTable(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }();
    return table;
}

// Compares the full name in any letter case; finding the command within a typed line is the job of
// SimModem::matchCommand(). With duplicates the first entry wins. The pointer is good as long as
// the table lives.
const SimParameter *SimParameterTable::find(const QByteArray &command) const
{
    for (const SimParameter &parameter : m_parameters) {
        if (parameter.command.compare(command, Qt::CaseInsensitive) == 0)
            return &parameter;
    }
    return nullptr;
}

} // namespace z7::sim
