/*
 * Edits one row of the parameter table at a time in a frameless modal window, with an input page
 * that suits the kind of value. The selection model decides which row that is: setCmdToForm()
 * loads the selected row into the inputs, editedValue() reads them back, and storeEditedValue()
 * writes the result to whichever row is selected then. Storing must therefore come before the
 * selection moves, as walk() does it. Two flags, whether the input could show the value exactly
 * and whether it was touched, keep an odd value from being changed merely by being looked at.
 */
#include "params/paraedit.h"

#include "controls/mybutton.h"
#include "controls/pagecontrolex.h"
#include "core/busylock.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "params/parametertable.h"
#include "symbols/symbolpage.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>

namespace z7 {

namespace {
// Compared byte for byte with the command words of the description, so spelling and case must
// match the table. This one command gets the symbol page instead of the text line.
const QByteArray symbolCommand = "PACket APRS SYmbol";
} // namespace

// The editor starts with a selection model of its own, so it works before setSelectionModel()
// gives it a shared one.
TfrmParaEdit::TfrmParaEdit(ParameterTable &table, const DescriptionIndex &index, BusyLock &busyLock, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_table(table)
    , m_index(index)
    , m_busyLock(busyLock)
    , m_selection(new QItemSelectionModel(&table, this))
{
    setObjectName(QStringLiteral("frmParaEdit"));
    setWindowTitle(QStringLiteral("Z7config - parameter editor"));
    setModal(true);
    setFixedSize(windowWidth, windowHeight);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    QWidget *header = buildHeader();
    header->setGeometry(0, 0, windowWidth, headerHeight);
    QWidget *main = buildMain();
    // The header takes the full width; this panel and the bottom one stay one pixel clear of the
    // window's edge.
    main->setGeometry(1, headerHeight, windowWidth - 2, windowHeight - headerHeight - bottomHeight);
    QWidget *bottom = buildBottom();
    bottom->setGeometry(1, windowHeight - bottomHeight, windowWidth - 2, bottomHeight - 1);

    // A batch that empties or refills the table takes the rows away from
    // under the editor: it closes without storing.
    connect(&m_busyLock, &BusyLock::lockChanged, this, [this](bool locked) {
        if (locked && isVisible())
            reject();
    });
    // These signals come before the table changes. Closing at that point matters because
    // afterwards the selected row number could belong to another parameter, and a store would hit
    // the wrong one.
    const auto closeWhenShown = [this] {
        if (isVisible())
            reject();
    };
    connect(&m_table, &ParameterTable::modelAboutToBeReset, this, closeWhenShown);
    connect(&m_table, &ParameterTable::layoutAboutToBeChanged, this, closeWhenShown);
    connect(&m_table, &ParameterTable::rowsAboutToBeInserted, this, closeWhenShown);
    connect(&m_table, &ParameterTable::rowsAboutToBeRemoved, this, closeWhenShown);
}

// A null model or one over another table is ignored: its row numbers would mean nothing in
// m_table, and m_selection must never become null. The caller keeps ownership.
void TfrmParaEdit::setSelectionModel(QItemSelectionModel *selection)
{
    if (selection != nullptr && selection->model() == &m_table)
        m_selection = selection;
}

void TfrmParaEdit::setDialogs(Dialogs *dialogs)
{
    m_symbolPage->setDialogs(dialogs);
}

bool TfrmParaEdit::openOnRow(int row)
{
    if (m_busyLock.isLocked())
        return false;
    // A row outside the table, such as -1, leaves the present selection as it is, and the editor
    // opens on that.
    if (row >= 0 && row < m_table.rowCount())
        selectRow(row);
    setCmdToForm();
    show();
    activateWindow();
    focusInput();
    return true;
}

void TfrmParaEdit::focusInput()
{
    // The OK button is the fallback for a row without a known type. The symbol page has to be
    // tested before the text line, since its parameter is a ptStr as well.
    QWidget *input = m_ok;
    if (m_pdMain.ptype == ptBol)
        input = m_on->isDown() ? m_on : m_off;
    else if (m_pdMain.ptype == ptRad)
        input = m_choices;
    else if (m_pdMain.ptype == ptInt)
        input = m_spin;
    else if (currentPageName() == QStringLiteral("tabSym"))
        input = m_symbolPage;
    else if (m_pdMain.ptype == ptInf || m_pdMain.ptype == ptStr)
        input = m_text;
    input->setFocus(Qt::OtherFocusReason);
    // With the number selected, typing replaces it instead of adding digits to it.
    if (input == m_spin)
        m_spin->selectAll();
}

void TfrmParaEdit::paintEvent(QPaintEvent *)
{
    // What the panels leave free is a one-pixel frame round the window.
    QPainter(this).fillRect(rect(), Qt::black);
}

void TfrmParaEdit::showEvent(QShowEvent *event)
{
    // The window is centred again at each showing, on the screen its parent is on at that time.
    const QScreen *screen = parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr)
        move(screen->geometry().center() - QPoint(width() / 2, height() / 2));
    QDialog::showEvent(event);
}

// Gives the first selected row, or -1 when none is; callers must test for that.
int TfrmParaEdit::selectedRow() const
{
    const QModelIndexList rows = m_selection->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void TfrmParaEdit::selectRow(int row)
{
    // The Rows flag is needed because selectedRows() reports only rows selected across all their
    // columns; a single selected cell would read as no selection.
    m_selection->setCurrentIndex(m_table.index(row, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmParaEdit::showPage(const QString &name)
{
    m_pages->showPage(name);
}

QString TfrmParaEdit::currentPageName() const
{
    // isHidden() is true only when the pages were hidden explicitly, so the name is also right
    // before the window itself is shown.
    return m_pages->isHidden() ? QString() : m_pages->currentWidget()->objectName();
}

QString TfrmParaEdit::commandLine() const
{
    return m_cmdName->text();
}

QString TfrmParaEdit::kindLine() const
{
    return m_cmdTyp->text();
}

QString TfrmParaEdit::helpText() const
{
    return m_help->toPlainText();
}

// Without a selected row the form keeps what it showed before, m_pdMain included.
void TfrmParaEdit::setCmdToForm()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const ParameterRow &cells = m_table.row(row);
    m_loading = true;
    // The row's value travels inside the description. editedValue() returns to it whenever the
    // input gives nothing usable.
    m_pdMain = m_index.getParameterData(toModem(rowKey(cells.submenu, cells.command)), toModem(cells.value));
    const TParaData &pd = m_pdMain;
    const QString value = cells.value;
    const int number = leadingInteger(value);
    // Assumed exact until one of the cases below finds that its input cannot show the value.
    m_loadedExact = true;
    m_inputTouched = false;
    m_pages->setVisible(pd.ptype != ptNil);
    m_help->setPlainText(fromModem(pd.astrInfo));

    switch (pd.ptype) {
    case ptNil:
        m_cmdTyp->setText(QStringLiteral("TYPE NOT DEFINED"));
        m_help->clear();
        break;
    case ptInf:
        showPage(QStringLiteral("tabStr"));
        m_cmdTyp->setText(QStringLiteral("info"));
        // The text line is shared with ptStr, so validator, read-only state and length limit are
        // all set anew for each kind. The limit must precede setText(), which would cut the text
        // to the limit of the row before.
        m_text->setValidator(nullptr);
        m_text->setReadOnly(true);
        m_text->setMaxLength(32767);
        m_text->setText(value);
        break;
    case ptBol:
        showPage(QStringLiteral("tabBol"));
        m_cmdTyp->setText(QStringLiteral("on/off switch") + (pd.intDef == 1 ? QStringLiteral(" (Default: ON)")
                                                                            : QStringLiteral(" (Default: OFF)")));
        // Anything but "1" is shown as OFF. A value that is neither "1" nor "0" is marked inexact,
        // so it is not turned into "0" unless the operator clicks.
        m_on->setDown(value == QStringLiteral("1"));
        m_off->setDown(value != QStringLiteral("1"));
        m_loadedExact = value == QStringLiteral("1") || value == QStringLiteral("0");
        break;
    case ptRad: {
        showPage(QStringLiteral("tabRad"));
        m_cmdTyp->setText(QStringLiteral("choice value (min: %1 / max: %2 / default: %3)")
                              .arg(pd.intMin)
                              .arg(pd.intMax)
                              .arg(pd.intDef));
        // The first line of the info text is the help, and each further line is one choice, in the
        // order of the values from intMin upwards.
        QByteArray info = pd.astrInfo;
        replaceAllText("<cr>", "\n", info);
        QStringList lines = fromModem(info).split(u'\n');
        if (lines.size() > 1)
            m_help->setPlainText(lines.takeFirst());
        m_choices->clear();
        m_choices->addItems(lines);
        // With a minimum of 1, the value 3 selects entry 2, and editedValue() adds the minimum
        // back. A value without an entry selects nothing.
        const int position = number - pd.intMin;
        const bool valid = position >= 0 && position < m_choices->count();
        m_choices->setCurrentIndex(valid ? position : -1);
        m_loadedExact = valid && isIntegerText(value);
        break;
    }
    case ptInt:
        showPage(QStringLiteral("tabInt"));
        m_cmdTyp->setText(QStringLiteral("range value (min: %1 / max: %2 / default: %3)")
                              .arg(pd.intMin)
                              .arg(pd.intMax)
                              .arg(pd.intDef)
                          + (pd.astrUnit.isEmpty() ? QString() : QStringLiteral(" in ") + fromModem(pd.astrUnit)));
        // The range comes first, because setValue() clamps to the range in force. For a range of 0
        // to 10 a value of 15 shows as 10; it then counts as inexact and stays 15 if left alone.
        m_spin->setRange(pd.intMin, pd.intMax);
        m_spin->setValue(number);
        m_loadedExact = isIntegerText(value) && number >= pd.intMin && number <= pd.intMax;
        break;
    case ptStr:
        showPage(QStringLiteral("tabStr"));
        m_cmdTyp->setText(QStringLiteral("character string (min: %1 / max: %2)").arg(pd.intMin).arg(pd.intMax));
        m_text->setReadOnly(false);
        m_text->setValidator(m_textValidator);
        // A longer value than allowed is shown whole, never cut; storing it
        // unchanged keeps it.
        m_text->setMaxLength(pd.intMax > 0 ? std::max(pd.intMax, static_cast<int>(value.size())) : 32767);
        m_text->setText(value);
        // The text line is filled for this command too, since editedValue() reads the value of
        // every ptStr from there, whichever page is showing.
        if (pd.astrKeyName == symbolCommand) {
            showPage(QStringLiteral("tabSym"));
            m_symbolPage->loadValue(value);
        }
        break;
    }

    // The submenu ">" stands for a command without one, so the command is shown alone.
    m_cmdName->setText(cells.submenu == QStringLiteral(">") ? cells.command
                                                            : cells.submenu + QStringLiteral(" > ") + cells.command);
    // Both buttons look for the next row the same way walk() does, so an enabled one has a row to
    // go to.
    m_prev->setEnabled(neighbour(row, -1) >= 0);
    m_next->setEnabled(neighbour(row, 1) >= 0);
    m_loading = false;
}

QString TfrmParaEdit::editedValue() const
{
    const TParaData &pd = m_pdMain;
    const QString old = fromModem(pd.astrParaValue);
    // An input that could not show the row's value, left alone, keeps it.
    if (!m_loadedExact && !m_inputTouched)
        return old;
    switch (pd.ptype) {
    case ptNil:
        return old;
    case ptInf:
        return m_text->text();
    case ptBol:
        return m_on->isDown() ? QStringLiteral("1") : QStringLiteral("0");
    case ptRad:
        // With no choice selected the old value stays; otherwise this reverses the subtraction
        // made on loading.
        return m_choices->currentIndex() < 0 ? old : QString::number(m_choices->currentIndex() + pd.intMin);
    case ptInt:
        return QString::number(m_spin->value());
    case ptStr: {
        // A text outside the allowed length is dropped in favour of the old value: with a minimum
        // of 1, an emptied line changes nothing.
        const qsizetype length = m_text->text().size();
        return length >= pd.intMin && length <= pd.intMax ? m_text->text() : old;
    }
    }
    return old;
}

void TfrmParaEdit::storeEditedValue()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The target is the row selected now, not the one that was loaded, so nothing may move the
    // selection between loading and storing.
    m_table.setValue(row, editedValue());
}

// Skips rows the filter hides; without a filter every row counts. Returns -1 at either end of the
// table. The step must not be 0, or a hidden row would be tested for ever.
int TfrmParaEdit::neighbour(int row, int step) const
{
    for (int next = row + step; next >= 0 && next < m_table.rowCount(); next += step) {
        if (!m_rowShown || m_rowShown(next))
            return next;
    }
    return -1;
}

void TfrmParaEdit::walk(int step)
{
    // The order is fixed: store into the present row, then select the next, then load it. At the
    // end of the table the value is still stored and the form stays where it is.
    const int row = selectedRow();
    storeEditedValue();
    const int next = row < 0 ? -1 : neighbour(row, step);
    if (next < 0)
        return;
    selectRow(next);
    setCmdToForm();
}

void TfrmParaEdit::clickSwitch(bool on)
{
    TMyButton *clicked = on ? m_on : m_off;
    TMyButton *other = on ? m_off : m_on;
    // The other button takes the opposite of the state the clicked one has now, so exactly one of
    // them is down, even when the click released a button.
    other->setDown(!clicked->isDown());
    // From here on the switch position counts, even if the loaded value was neither "1" nor "0".
    m_inputTouched = true;
}

} // namespace z7
