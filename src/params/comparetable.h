#pragma once

#include "params/compare.h"

#include <QAbstractTableModel>

namespace z7 {

// The rows of a comparison as the compare window shows them: command,
// modem value, file value, default and how they stand. Every row that
// differs has a check box, checked at first; "differences only" hides the
// rows that are the same or read-only.
class CompareTable : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { CommandColumn, ModemColumn, FileColumn, DefaultColumn, StateColumn, ColumnCount };
    static constexpr int ComparisonRole = Qt::UserRole + 1;   // int of Comparison

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    void setRows(const QList<ComparedRow> &rows);
    void setDifferencesOnly(bool only);
    bool differencesOnly() const { return m_differencesOnly; }

    // The row shown at `row`.
    const ComparedRow &comparedRow(int row) const { return m_rows.at(m_shown.at(row)); }
    bool isChecked(int row) const { return m_checked.at(m_shown.at(row)); }
    void setChecked(int row, bool checked);
    // The checked rows with the file's values, for "write selected".
    QList<ParameterRow> checkedRows() const;
    // "5 differ, 2 only in the file, ..." over all rows.
    QString summary() const;

signals:
    void checkedChanged();

private:
    void showRows();

    QList<ComparedRow> m_rows;
    QList<bool> m_checked;   // beside m_rows
    QList<int> m_shown;      // indices into m_rows
    bool m_differencesOnly = false;
};

} // namespace z7
