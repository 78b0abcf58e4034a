#pragma once

#include "params/parametersearch.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;

namespace z7 {

class BusyLock;
class ParameterActions;
class ParameterCompare;
class TfrmCompare;
class ParameterTable;
class TMyButton;
class TPageControlEx;

// The PARAMETERS page: the buttons, the search field with the count of rows
// it shows, the count of changes not written, the parameter table and the
// two transcript pages behind it; "compare..." opens the compare window. Ctrl+F goes to the search field, Esc in it
// empties it.
class ParametersPage : public QWidget
{
    Q_OBJECT
public:
    ParametersPage(ParameterActions &actions, BusyLock &busyLock, QWidget *parent = nullptr);

    QTableView &tableView() { return *m_table; }
    int selectedRow() const;
    bool isRowShown(int row) const;

    QLineEdit &searchField() { return *m_search; }
    QString shownText() const;     // "12 of 99 rows"
    QString changedText() const;   // "3 changed, not written"; empty with none

    // "compare..." and its window.
    ParameterCompare &compare() { return *m_compare; }
    TfrmCompare &compareWindow() { return *m_compareWindow; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    // A double click on a row: the editor opens on it.
    void editRequested(int row);

private:
    QLayout *buildButtons(ParameterActions &actions, BusyLock &busyLock);
    QLayout *buildSearch();
    void setUpTable();
    void searchRows(int first, int last);
    void showCounts();

    ParameterTable &m_model;
    ParameterSearch m_searchRule;
    QTableView *m_table;
    QPlainTextEdit *m_rawData;
    QPlainTextEdit *m_cleanup;
    QLineEdit *m_search = nullptr;
    QLabel *m_shown = nullptr;
    QLabel *m_changed = nullptr;
    QList<TMyButton *> m_buttons;
    ParameterCompare *m_compare;
    TfrmCompare *m_compareWindow;
};

} // namespace z7
