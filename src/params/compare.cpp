/*
 * Matches two lists of parameter rows by command and judges each pair. compareParameters() indexes
 * the file's rows, walks the modem's rows while picking up the file values, and then adds the
 * commands only the file has. described() supplies the type, which judged() needs beside the
 * values, so judging comes last for a row. Keys are compared exactly, including upper and lower
 * case.
 */
#include "params/compare.h"

#include "core/modemtext.h"

#include <QHash>

#include <algorithm>

namespace z7 {

namespace {
QString keyOf(const ParameterRow &row)
{
    return rowKey(row.submenu, row.command);
}

ComparedRow described(const ParameterRow &row, const DescriptionIndex &descriptions)
{
    ComparedRow compared;
    compared.submenu = row.submenu;
    compared.command = row.command;
    const TParaData data = descriptions.getParameterData(toModem(keyOf(row)));
    compared.type = data.ptype;
    // For the other types the default stays unset, so the table shows an empty cell and not a
    // number.
    if (data.ptype == ptBol || data.ptype == ptRad || data.ptype == ptInt)
        compared.defaultValue = QString::number(data.intDef);
    return compared;
}

Comparison judged(const ComparedRow &row)
{
    // Tested before the values, so such a row is ReadOnly even when its values differ or one is
    // missing.
    if (row.type == ptNil || row.type == ptInf)
        return Comparison::ReadOnly;
    if (!row.fileValue)
        return Comparison::OnlyInModem;
    if (!row.modemValue)
        return Comparison::OnlyInFile;
    return *row.modemValue == *row.fileValue ? Comparison::Same : Comparison::Differs;
}
} // namespace

QList<ComparedRow> compareParameters(const QList<ParameterRow> &modem, const QList<ParameterRow> &file,
                                     const DescriptionIndex &descriptions)
{
    // The last row of each command, in the order the commands first come.
    QHash<QString, const ParameterRow *> lastInFile;
    QStringList fileOrder;
    for (const ParameterRow &row : file) {
        const QString key = keyOf(row);
        if (!lastInFile.contains(key))
            fileOrder.append(key);
        // The order comes from the first occurrence and the value from the last: A=1, B=2, A=3
        // gives the order A, B with 3 for A. The pointers lead into the caller's list, which must
        // not change meanwhile.
        lastInFile.insert(key, &row);
    }

    QList<ComparedRow> result;
    QHash<QString, qsizetype> modemRows;
    for (const ParameterRow &row : modem) {
        const QString key = keyOf(row);
        if (const auto seen = modemRows.constFind(key); seen != modemRows.cend()) {
            // A command the modem reported twice: its last answer stands.
            result[*seen].modemValue = row.value;
            // The later value can turn Same into Differs or the reverse, so the row is judged
            // again.
            result[*seen].comparison = judged(result[*seen]);
            continue;
        }
        ComparedRow compared = described(row, descriptions);
        compared.modemValue = row.value;
        if (const ParameterRow *inFile = lastInFile.value(key))
            compared.fileValue = inFile->value;
        compared.comparison = judged(compared);
        // The size before the append is the index of the row about to be added, so these two lines
        // must keep their order.
        modemRows.insert(key, result.size());
        result.append(compared);
    }
    for (const QString &key : fileOrder) {
        if (modemRows.contains(key))
            continue;
        const ParameterRow &row = *lastInFile.value(key);
        ComparedRow compared = described(row, descriptions);
        compared.fileValue = row.value;
        compared.comparison = judged(compared);
        result.append(compared);
    }
    return result;
}

bool settingsMatch(const QList<ComparedRow> &rows)
{
    // An empty comparison counts as a match.
    return std::all_of(rows.cbegin(), rows.cend(), [](const ComparedRow &row) {
        return row.comparison == Comparison::Same || row.comparison == Comparison::ReadOnly;
    });
}

QString comparisonText(Comparison comparison)
{
    switch (comparison) {
    case Comparison::Same: return QStringLiteral("same");
    case Comparison::Differs: return QStringLiteral("differs");
    case Comparison::OnlyInFile: return QStringLiteral("only in the file");
    case Comparison::OnlyInModem: return QStringLiteral("only in the modem");
    case Comparison::ReadOnly: break;
    }
    return QStringLiteral("read-only");
}

} // namespace z7
