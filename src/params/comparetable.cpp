/*
 * Presents a comparison as a Qt table model with check boxes and collects the rows chosen for
 * writing. m_rows and m_checked run side by side over the whole comparison, while m_shown lists
 * the indices that pass the filter, so a row number from a view has to go through m_shown. New
 * rows or another filter rebuild m_shown inside a model reset, because views must not go on using
 * indexes from the old mapping.
 */
#include "params/comparetable.h"

#include <algorithm>

namespace z7 {

namespace {
bool isDifference(Comparison comparison)
{
    return comparison == Comparison::Differs || comparison == Comparison::OnlyInFile
           || comparison == Comparison::OnlyInModem;
}
} // namespace

int CompareTable::rowCount(const QModelIndex &parent) const
{
    // A valid parent asks for children of a cell, and a table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
}

int CompareTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CompareTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ComparedRow &row = comparedRow(index.row());
    if (role == ComparisonRole)
        return static_cast<int>(row.comparison);
    // For other rows the role falls through to an empty value, with which a view draws no box.
    // flags() and setChecked() hold to the same condition.
    if (role == Qt::CheckStateRole && index.column() == CommandColumn && row.comparison == Comparison::Differs)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case CommandColumn: return rowKey(row.submenu, row.command);
    case ModemColumn: return row.modemValue.value_or(QString());
    case FileColumn: return row.fileValue.value_or(QString());
    case DefaultColumn: return row.defaultValue.value_or(QString());
    case StateColumn: return comparisonText(row.comparison);
    default: return {};
    }
}

QVariant CompareTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // In the order of the Column enum; a new column needs an entry in both.
    static const char *const captions[] = {"Command", "Modem", "File", "Default", "State"};
    return section >= 0 && section < ColumnCount ? QVariant(QLatin1String(captions[section])) : QVariant();
}

Qt::ItemFlags CompareTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == CommandColumn && comparedRow(index.row()).comparison == Comparison::Differs)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool CompareTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Asking flags() applies its rule on column and state here too.
    if (!index.isValid() || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    // A partly checked state counts as not checked.
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

void CompareTable::setChecked(int row, bool checked)
{
    // The row is a shown one, but the check is kept by index into m_rows: with m_shown holding 0
    // and 2, row 1 changes m_checked[2].
    if (row < 0 || row >= m_shown.size() || comparedRow(row).comparison != Comparison::Differs)
        return;
    m_checked[m_shown.at(row)] = checked;
    emit dataChanged(index(row, CommandColumn), index(row, CommandColumn), {Qt::CheckStateRole});
    emit checkedChanged();
}

void CompareTable::setRows(const QList<ComparedRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    m_checked.clear();
    // Rows that cannot be checked get an entry as well, so that one index serves both lists.
    for (const ComparedRow &row : m_rows)
        m_checked.append(row.comparison == Comparison::Differs);
    showRows();
    endResetModel();
    // Sent after the reset has ended, so that a receiver already finds the new rows.
    emit checkedChanged();
}

void CompareTable::setDifferencesOnly(bool only)
{
    if (only == m_differencesOnly)
        return;
    beginResetModel();
    // The checks belong to m_rows and outlast a change of the filter, so checkedChanged() is not
    // needed here.
    m_differencesOnly = only;
    showRows();
    endResetModel();
}

void CompareTable::showRows()
{
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_differencesOnly || isDifference(m_rows.at(i).comparison))
            m_shown.append(i);
    }
}

QList<ParameterRow> CompareTable::checkedRows() const
{
    QList<ParameterRow> rows;
    for (int i = 0; i < m_rows.size(); ++i) {
        const ComparedRow &row = m_rows.at(i);
        // judged() gives Differs only when both values are there, so the file value exists for
        // such a row.
        if (m_checked.at(i) && row.comparison == Comparison::Differs)
            rows.append({row.submenu, row.command, QStringLiteral("opt"), row.fileValue.value_or(QString())});
    }
    return rows;
}

QString CompareTable::summary() const
{
    auto count = [this](Comparison comparison) {
        return std::count_if(m_rows.cbegin(), m_rows.cend(),
                             [comparison](const ComparedRow &row) { return row.comparison == comparison; });
    };
    // Hidden rows count too, and the five numbers add up to the size of m_rows.
    return QStringLiteral("%1 differ, %2 only in the file, %3 only in the modem, %4 read-only, %5 the same")
        .arg(count(Comparison::Differs))
        .arg(count(Comparison::OnlyInFile))
        .arg(count(Comparison::OnlyInModem))
        .arg(count(Comparison::ReadOnly))
        .arg(count(Comparison::Same));
}

} // namespace z7
