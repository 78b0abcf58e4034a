#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

namespace z7 {

// One row of the parameter table: the command split into Submenu and
// Command cells, the (hidden) Option cell and the value.
struct ParameterRow
{
    QString submenu;
    QString command;
    QString option = QStringLiteral("opt");
    QString value;

    friend bool operator==(const ParameterRow &, const ParameterRow &) = default;
};

// The parameter table. It stays sorted by Submenu: every added row goes
// after the rows whose Submenu sorts before or equal to its own, which is
// what a stable re-sort after each insertion gives. Cells are read-only;
// values change only through setValue() (the editor) or a reload.
class ParameterTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { SubmenuColumn, CommandColumn, OptionColumn, ValueColumn, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<ParameterRow> &rows() const { return m_rows; }
    const ParameterRow &row(int index) const { return m_rows.at(index); }
    int addRow(const ParameterRow &row);    // returns where it went
    void setRows(const QList<ParameterRow> &rows);
    void clearRows();
    void setValue(int row, const QString &value);

private:
    QList<ParameterRow> m_rows;
};

} // namespace z7
