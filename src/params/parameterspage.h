#pragma once

#include <QWidget>

class QPlainTextEdit;
class QTableView;

namespace z7 {

class BusyLock;
class ParameterExchange;
class ParameterTable;
class SetFileStore;
class TMyButton;
class TPageControlEx;

// The PARAMETERS page: the four buttons, the parameter table and the two
// transcript pages behind it.
class ParametersPage : public QWidget
{
    Q_OBJECT
public:
    ParametersPage(ParameterTable &table, ParameterExchange &exchange, SetFileStore &files, BusyLock &busyLock,
                   QWidget *parent = nullptr);

    QTableView &tableView() { return *m_table; }
    int selectedRow() const;

signals:
    // A double click on a row: the editor opens on it.
    void editRequested(int row);

private:
    QTableView *m_table;
    QPlainTextEdit *m_rawData;
    QPlainTextEdit *m_cleanup;
    QList<TMyButton *> m_buttons;
};

} // namespace z7
