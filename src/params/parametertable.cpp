#include "params/parametertable.h"

#include <algorithm>

namespace z7 {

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
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    const ParameterRow &r = m_rows.at(index.row());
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

namespace {
bool submenuBefore(const ParameterRow &a, const ParameterRow &b)
{
    return a.submenu.compare(b.submenu, Qt::CaseInsensitive) < 0;
}
} // namespace

int ParameterTable::addRow(const ParameterRow &row)
{
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), row, submenuBefore);
    const int position = static_cast<int>(at - m_rows.begin());
    beginInsertRows(QModelIndex(), position, position);
    m_rows.insert(position, row);
    endInsertRows();
    return position;
}

void ParameterTable::setRows(const QList<ParameterRow> &rows)
{
    QList<ParameterRow> incoming = rows;   // rows may be this table's own
    // The order that adding them one by one gives, in one sort.
    std::stable_sort(incoming.begin(), incoming.end(), submenuBefore);
    beginResetModel();
    m_rows = std::move(incoming);
    endResetModel();
}

void ParameterTable::clearRows()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void ParameterTable::setValue(int row, const QString &value)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].value = value;
    emit dataChanged(index(row, ValueColumn), index(row, ValueColumn));
}

} // namespace z7
