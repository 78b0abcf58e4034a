/*
 * Serves the parameter rows as a flat table model, sorted by submenu without regard to case, with
 * a changed mark for each row. Rows and marks are parallel lists, so an insertion or reordering
 * must treat both alike. Single rows enter through addRow(), whole sets through replaceRows(),
 * which sorts them and resets the model. Steps that may alter the number of marks end in
 * countChanges().
 */
#include "params/parametertable.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace z7 {

namespace {
bool submenuBefore(const ParameterRow &a, const ParameterRow &b)
{
    // Only the submenu is compared, so rows of the same submenu keep the order in which they came.
    return a.submenu.compare(b.submenu, Qt::CaseInsensitive) < 0;
}

QString keyOf(const ParameterRow &row)
{
    // The line break keeps the two parts distinct: "A B" with "C" and "A" with "B C" would
    // otherwise share a key.
    return row.submenu + u'\n' + row.command;
}
} // namespace

int ParameterTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ParameterTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ParameterTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int at = index.row();
    const ParameterRow &r = m_rows.at(at);
    switch (role) {
    case Qt::DisplayRole:
        break;
    case ChangedRole:
        return isChanged(at);
    case Qt::ToolTipRole:
        return isChanged(at) ? QVariant(QStringLiteral("changed, not written")) : QVariant();
    default:
        return {};
    }
    switch (index.column()) {
    case SubmenuColumn: return r.submenu;
    case CommandColumn: return r.command;
    case OptionColumn: return r.option;
    case ValueColumn: return r.value;
    default: return {};
    }
}

QVariant ParameterTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const captions[] = {"Submenu", "Command", "Option", "Value"};
    return section >= 0 && section < ColumnCount ? QVariant(QLatin1String(captions[section])) : QVariant();
}

Qt::ItemFlags ParameterTable::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int ParameterTable::addRow(const ParameterRow &row)
{
    // upper_bound puts a new row behind its equals: adding A to A, A, C gives position 2.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, submenuBefore);
    const int position = static_cast<int>(at - m_rows.begin());
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, row);
    // The mark goes in before endInsertRows(), because views may ask for the new row's data from
    // there on.
    m_changed.insert(position, false);
    endInsertRows();
    return position;
}

void ParameterTable::setRows(const QList<ParameterRow> &rows)
{
    replaceRows(rows, QList<bool>(rows.size(), false));
}

void ParameterTable::loadRows(const QList<ParameterRow> &rows)
{
    QHash<QString, int> before;
    for (int i = 0; i < m_rows.size(); ++i)
        before.insert(keyOf(m_rows.at(i)), i);
    QList<bool> changed;
    changed.reserve(rows.size());
    for (const ParameterRow &row : rows) {
        // A row is marked if it is new, was already marked or differs in value. With 5 unmarked in
        // the table, loading 5 leaves it unmarked and loading 7 marks it. An earlier mark survives
        // an equal value, as that value is still unwritten.
        const int old = before.value(keyOf(row), -1);
        changed.append(isMarkable(row) && (old < 0 || m_changed.at(old) || m_rows.at(old).value != row.value));
    }
    replaceRows(rows, std::move(changed));
}

// The order that adding the rows one by one gives, in one sort.
void ParameterTable::replaceRows(QList<ParameterRow> rows, QList<bool> changed)
{
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorting indexes instead of rows lets one order serve both lists. The rows are moved out only
    // afterwards, since the comparison reads them.
    std::stable_sort(order.begin(), order.end(), [&rows](int a, int b) { return submenuBefore(rows.at(a), rows.at(b)); });
    QList<ParameterRow> sortedRows;
    QList<bool> sortedChanged;
    sortedRows.reserve(rows.size());
    sortedChanged.reserve(rows.size());
    for (const int i : order) {
        sortedRows.append(std::move(rows[i]));
        sortedChanged.append(changed.at(i));
    }
    beginResetModel();
    m_rows = std::move(sortedRows);
    m_changed = std::move(sortedChanged);
    endResetModel();
    countChanges();
}

void ParameterTable::clearRows()
{
    replaceRows({}, {});
}

void ParameterTable::setValue(int row, const QString &value)
{
    // Setting the value a row already has is no change and leaves its mark alone.
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).value == value)
        return;
    m_rows[row].value = value;
    // The mark is not compared with an earlier value: going from 5 to 7 and back to 5 leaves the
    // row marked.
    m_changed[row] = isMarkable(m_rows.at(row));
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    countChanges();
}

void ParameterTable::markWritten(const std::function<bool(const ParameterRow &)> &taken)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        // The callback is asked only about marked rows.
        if (isChanged(row) && taken(m_rows.at(row))) {
            m_changed[row] = false;
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        }
    }
    countChanges();
}

void ParameterTable::countChanges()
{
    const auto count = static_cast<int>(std::count(m_changed.cbegin(), m_changed.cend(), true));
    // The signal is sent only when the number differs, so moving a mark from one row to another is
    // not announced here.
    if (count == m_changedCount)
        return;
    m_changedCount = count;
    emit changedCountChanged(count);
}

} // namespace z7
