#pragma once

#include "params/description.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QValidator;

namespace z7 {

class BusyLock;
class Dialogs;
class ParameterTable;
class SymbolPage;
class TMyButton;
class TPageControlEx;

// The parameter editor: a borderless modal window on one row of the
// parameter table. It shows the row's command, the kind of its value and
// the help text, and offers the input that fits the kind. "OK" stores the
// value into the row's Value cell, "<<" and ">>" store it and move to the
// row above or below; nothing is sent to the modem.
class TfrmParaEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmParaEdit(ParameterTable &table, const DescriptionIndex &index, BusyLock &busyLock, QWidget *parent = nullptr);

    // The selection the editor works on (the table view's); without one the
    // editor keeps a selection of its own.
    void setSelectionModel(QItemSelectionModel *selection);
    void setDialogs(Dialogs *dialogs);
    // Which rows "<<" and ">>" may walk to (the table view's shown rows);
    // all rows without it.
    void setRowShown(std::function<bool(int row)> shown) { m_rowShown = std::move(shown); }

    // Opens on a row (-1: on what it showed last). Refused, with false,
    // while a batch reads or writes the table.
    bool openOnRow(int row);

    void setCmdToForm();
    void storeEditedValue();
    int selectedRow() const;

    const TParaData &paraData() const { return m_pdMain; }
    QString commandLine() const;
    QString kindLine() const;
    QString helpText() const;
    QString currentPageName() const;   // empty while no page is shown
    SymbolPage &symbolPage() { return *m_symbolPage; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    static constexpr int windowWidth = 440;
    static constexpr int windowHeight = 319;
    static constexpr int headerHeight = 34;
    static constexpr int bottomHeight = 40;

    QWidget *buildHeader();
    QWidget *buildMain();
    QWidget *buildPages();
    QWidget *buildBottom();
    void selectRow(int row);
    void walk(int step);        // "<<" and ">>"
    int neighbour(int row, int step) const;   // the next shown row that way; -1 when none
    void clickSwitch(bool on);  // mbtnBolClick
    void focusInput();
    QString editedValue() const;
    void showPage(const QString &name);

    ParameterTable &m_table;
    const DescriptionIndex &m_index;
    BusyLock &m_busyLock;
    QItemSelectionModel *m_selection;
    std::function<bool(int)> m_rowShown;
    TParaData m_pdMain;
    bool m_loadedExact = true;    // the row's value is one the input shows exactly
    bool m_inputTouched = false;  // the operator changed the input since it was loaded
    bool m_loading = false;

    QLabel *m_cmdName = nullptr;
    QLabel *m_cmdTyp = nullptr;
    QPlainTextEdit *m_help = nullptr;
    TPageControlEx *m_pages = nullptr;
    QLineEdit *m_text = nullptr;
    QValidator *m_textValidator = nullptr;
    QSpinBox *m_spin = nullptr;
    TMyButton *m_off = nullptr;
    TMyButton *m_on = nullptr;
    QComboBox *m_choices = nullptr;
    SymbolPage *m_symbolPage = nullptr;
    TMyButton *m_prev = nullptr;
    TMyButton *m_next = nullptr;
    TMyButton *m_ok = nullptr;
};

} // namespace z7
