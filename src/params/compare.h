#pragma once

#include "params/description.h"
#include "params/parametertable.h"

#include <QList>
#include <QString>

#include <optional>

namespace z7 {

// How one setting of the modem stands against a parameter set.
enum class Comparison {
    Same,          // both hold it with the same value
    Differs,       // both hold it, with different values
    OnlyInFile,    // the set has it, the modem did not report it
    OnlyInModem,   // the modem reported it, the set lacks it
    ReadOnly       // information or a command the descriptions do not know: never written
};

// One row of a comparison: the command as the table shows it, both values
// where there are any, and what the description says about it.
struct ComparedRow
{
    QString submenu;
    QString command;
    std::optional<QString> modemValue;
    std::optional<QString> fileValue;
    Comparison comparison = Comparison::Same;
    TParaType type = ptNil;
    // The description's default of a switch, choice or number.
    std::optional<QString> defaultValue;

    friend bool operator==(const ComparedRow &, const ComparedRow &) = default;
};

// The modem's rows against the rows of a set, matched by their command.
// The result follows the modem's rows, then the set's rows the modem lacks in
// the set's order. A command the set holds twice counts with its last value,
// which is what writing the whole set leaves in the modem. Values are
// compared as they stand.
QList<ComparedRow> compareParameters(const QList<ParameterRow> &modem, const QList<ParameterRow> &file,
                                     const DescriptionIndex &descriptions);

// True when nothing that can be written differs: every row is Same or ReadOnly.
bool settingsMatch(const QList<ComparedRow> &rows);

// "same", "differs", "only in the file", "only in the modem", "read-only".
QString comparisonText(Comparison comparison);

} // namespace z7
