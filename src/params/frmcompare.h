#pragma once

#include "params/comparetable.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QTableView;

namespace z7 {

class BusyLock;
class ParameterCompare;
class TMyButton;

// The compare window: the rows of a comparison with their check boxes,
// "differences only" and "write selected".
class TfrmCompare : public QDialog
{
    Q_OBJECT
public:
    TfrmCompare(ParameterCompare &compare, BusyLock &busyLock, QWidget *parent = nullptr);

    CompareTable &table() { return m_model; }
    QTableView &tableView() { return *m_view; }
    QString summaryText() const;

    void writeSelected();

private:
    void showComparison();
    void refreshWriteButton();

    ParameterCompare &m_compare;
    BusyLock &m_busyLock;
    CompareTable m_model;
    QLabel *m_source;
    QLabel *m_summary;
    QCheckBox *m_differencesOnly;
    QTableView *m_view;
    TMyButton *m_write;
};

} // namespace z7
