#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>

namespace z7 {

// One row of the parameter table: the command split into Submenu and
// Command cells, the (hidden) Option cell and the value. A row read from a
// file knows its line there, so a check can name it; two rows are the same
// when their cells are, wherever they came from.
struct ParameterRow
{
    QString submenu;
    QString command;
    QString option = QStringLiteral("opt");
    QString value;
    int line = 0;   // the line of the file it was read from (from 1); 0 when it came from no file

    friend bool operator==(const ParameterRow &a, const ParameterRow &b)
    {
        return a.submenu == b.submenu && a.command == b.command && a.option == b.option && a.value == b.value;
    }
};

// The parameter table. It stays sorted by Submenu: every added row goes
// after the rows whose Submenu sorts before or equal to its own, which is
// what a stable re-sort after each insertion gives. Cells are read-only;
// values change only through setValue() (the editor) or a reload.
//
// Rows changed and not yet written to the modem carry a mark (ChangedRole,
// which the page shows as a tint, and a tool tip): a value the editor stores, and a row a
// set file brings that is new or differs from the row it replaces. A read
// brings unmarked rows; a write takes the marks off the rows the modem took.
// The table also knows the model its rows belong to.
class ParameterTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { SubmenuColumn, CommandColumn, OptionColumn, ValueColumn, ColumnCount };
    static constexpr int ChangedRole = Qt::UserRole + 1;   // bool

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    const QList<ParameterRow> &rows() const { return m_rows; }
    const ParameterRow &row(int index) const { return m_rows.at(index); }
    int addRow(const ParameterRow &row);    // returns where it went; unmarked
    void setRows(const QList<ParameterRow> &rows);   // as the modem has them: unmarked
    // Rows from a set file, marked where they change what the table held.
    void loadRows(const QList<ParameterRow> &rows);
    void clearRows();
    // A value the editor stores; marked when it differs from the cell's.
    void setValue(int row, const QString &value);

    // Which rows can carry a mark: those a write sends (all without it).
    void setMarkable(std::function<bool(const ParameterRow &)> markable) { m_markable = std::move(markable); }
    bool isChanged(int row) const { return m_changed.value(row, false); }
    int changedCount() const { return m_changedCount; }
    // Takes the marks off the rows for which `taken` holds.
    void markWritten(const std::function<bool(const ParameterRow &)> &taken);

    // The model type the rows belong to; 0 while not known.
    quint8 modelType() const { return m_modelType; }
    void setModelType(quint8 type) { m_modelType = type; }

signals:
    void changedCountChanged(int count);

private:
    void replaceRows(QList<ParameterRow> rows, QList<bool> changed);
    bool isMarkable(const ParameterRow &row) const { return !m_markable || m_markable(row); }
    void countChanges();

    QList<ParameterRow> m_rows;
    QList<bool> m_changed;   // beside m_rows
    std::function<bool(const ParameterRow &)> m_markable;
    int m_changedCount = 0;
    quint8 m_modelType = 0;
};

} // namespace z7
