/*
 * Builds the parameter page and keeps the hidden rows, the two counts and the transcripts in step
 * with the model and the exchange. Button clicks go straight to the action, file and compare
 * objects; signals from the exchange and the file store come back to freeze the table, and those
 * of the exchange also replace transcript text. Whether a row is hidden is known to the view and
 * not to the model, so resets, insertions, edits and new search text all lead to searchRows(). The
 * table and the search labels must exist before its first call.
 */
#include "params/parameterspage.h"

#include "controls/mybutton.h"
#include "controls/pagecontrolex.h"
#include "core/busylock.h"
#include "params/frmcompare.h"
#include "params/parameteractions.h"
#include "params/parametercompare.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "params/setfilestore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace z7 {

namespace {
// Rows changed and not written are tinted.
class ChangedRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model first; the tint and the bold font would
        // be overwritten if they were set before it.
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(ParameterTable::ChangedRole).toBool()) {
            option->backgroundBrush = QColor(0xFF, 0xE0, 0xA8);
            if (index.column() == ParameterTable::ValueColumn)
                option->font.setBold(true);
        }
    }
};

QPlainTextEdit *transcript(const char *name)
{
    auto *text = new QPlainTextEdit;
    text->setObjectName(QLatin1String(name));
    text->setReadOnly(true);
    return text;
}
} // namespace

// The page keeps references to the table model and the description index that it gets from the
// actions, so both must outlive it.
ParametersPage::ParametersPage(ParameterActions &actions, BusyLock &busyLock, QWidget *parent)
    : QWidget(parent)
    , m_model(actions.table())
    , m_searchRule(actions.descriptions().index)
    , m_table(new QTableView)
    , m_rawData(transcript("memRawDataPara"))
    , m_cleanup(transcript("memFiltPara"))
    , m_compare(new ParameterCompare(actions, this))
    , m_compareWindow(new TfrmCompare(*m_compare, busyLock, this))
{
    // The view gets its model before the page connects its own slots. Qt calls slots in the order
    // of connection, so the view has taken in new rows by the time searchRows() hides some of
    // them.
    setUpTable();

    auto *pages = new TPageControlEx;
    pages->setObjectName(QStringLiteral("pctrlexPara"));
    pages->addPage(QStringLiteral("tabParaTab"), m_table);
    pages->addPage(QStringLiteral("tabParaRaw"), m_rawData);
    pages->addPage(QStringLiteral("tabParaFilt"), m_cleanup);
    pages->showPage(QStringLiteral("tabParaTab"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buildButtons(actions, busyLock));
    layout->addLayout(buildSearch());
    layout->addWidget(pages, 1);

    ParameterExchange &exchange = actions.exchange();
    // One handler serves reads and file loads. It is a switch and not a counter, so the first
    // release turns painting back on.
    auto freeze = [this](bool frozen) { m_table->setUpdatesEnabled(!frozen); };
    connect(&exchange, &ParameterExchange::tableFrozen, this, freeze);
    connect(&actions.files(), &SetFileStore::tableFrozen, this, freeze);
    connect(&exchange, &ParameterExchange::rawDataChanged, m_rawData, &QPlainTextEdit::setPlainText);
    connect(&exchange, &ParameterExchange::cleanupChanged, m_cleanup,
            [this](const QStringList &lines) { m_cleanup->setPlainText(lines.join(u'\n')); });

    // The search follows the rows as they come, go and change.
    connect(&m_model, &ParameterTable::modelReset, this, [this] { searchRows(0, m_model.rowCount() - 1); });
    // Only the new rows are tested here, which spares a read from going over the whole table's
    // matches with each row it adds.
    connect(&m_model, &ParameterTable::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { searchRows(first, last); });
    // The value is part of the searched text, so an edit can hide its own row or bring it back.
    connect(&m_model, &ParameterTable::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to) { searchRows(from.row(), to.row()); });
    connect(&m_model, &ParameterTable::changedCountChanged, this, &ParametersPage::showCounts);
    // Covers rows that were in the model before the page was built, and fills the labels for the
    // first time.
    searchRows(0, m_model.rowCount() - 1);
}

QLayout *ParametersPage::buildButtons(ParameterActions &actions, BusyLock &busyLock)
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    // The order gives both the places from left to right and the indexes used in the connections
    // below. An entry moved here needs its index moved too, or the button triggers another action.
    const std::pair<const char *, const char *> captions[] = {
        {"mbtnReadPara", "read parameters"}, {"mbtnWritePara", "write parameters"},
        {"mbtnLoadPara", "load parameters"}, {"mbtnSavePara", "save parameters"},
        {"mbtnLoadBackup", "load backup..."}, {"mbtnCompare", "compare..."}};
    for (const auto &[name, caption] : captions) {
        auto *button = new TMyButton(QLatin1String(caption));
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(105, 25);
        buttons->addWidget(button);
        m_buttons.append(button);
    }
    buttons->addStretch();
    SetFileStore &files = actions.files();
    connect(m_buttons[0], &TMyButton::clicked, &actions, &ParameterActions::readParameters);
    connect(m_buttons[1], &TMyButton::clicked, &actions, &ParameterActions::writeParameters);
    connect(m_buttons[2], &TMyButton::clicked, &files, &SetFileStore::loadParameters);
    connect(m_buttons[3], &TMyButton::clicked, &files, &SetFileStore::saveParameters);
    connect(m_buttons[4], &TMyButton::clicked, &files, &SetFileStore::loadBackup);
    connect(m_buttons[5], &TMyButton::clicked, m_compare, &ParameterCompare::start);
    // The lock covers just these buttons; the search field and the table stay usable while a job
    // runs.
    connect(&busyLock, &BusyLock::lockChanged, this, [this](bool locked) {
        for (TMyButton *button : m_buttons)
            button->setEnabled(!locked);
    });
    return buttons;
}

QLayout *ParametersPage::buildSearch()
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(4, 0, 4, 4);
    row->setSpacing(6);
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("edtSearch"));
    m_search->setPlaceholderText(QStringLiteral("search command, value or help text (Ctrl+F)"));
    m_search->setClearButtonEnabled(true);
    m_search->setFixedWidth(320);
    m_shown = new QLabel;
    m_shown->setObjectName(QStringLiteral("lblShown"));
    m_changed = new QLabel;
    m_changed->setObjectName(QStringLiteral("lblChanged"));
    m_changed->setStyleSheet(QStringLiteral("color: #A05000; font-weight: bold;"));
    row->addWidget(m_search);
    row->addWidget(m_shown);
    row->addStretch();
    row->addWidget(m_changed);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The rule takes the new words first, because searchRows() tests the rows against them.
        m_searchRule.setText(text);
        searchRows(0, m_model.rowCount() - 1);
    });
    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        // A window shortcut also fires while this page is hidden behind another one, where focus
        // must not jump to the field.
        if (isVisible()) {
            m_search->setFocus(Qt::ShortcutFocusReason);
            m_search->selectAll();
        }
    });
    // The filter sees Esc before the line edit does.
    m_search->installEventFilter(this);
    return row;
}

bool ParametersPage::eventFilter(QObject *watched, QEvent *event)
{
    // Esc is consumed only when there is text to clear. In an empty field it goes on to its usual
    // handling.
    if (watched == m_search && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && !m_search->text().isEmpty()) {
        m_search->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ParametersPage::setUpTable()
{
    m_table->setObjectName(QStringLiteral("alvPara"));
    m_table->setModel(&m_model);
    m_table->setItemDelegate(new ChangedRowDelegate(m_table));
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The model keeps its own order by submenu, so sorting in the view stays off and view rows
    // equal model rows.
    m_table->setSortingEnabled(false);
    m_table->setShowGrid(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(18);
    QFont console(QStringLiteral("Lucida Console"));
    console.setStyleHint(QFont::Monospace);
    console.setPointSize(9);
    m_table->setFont(console);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsClickable(false);
    // The minimum has to be lowered before the Option column is set to 1 pixel, or the header
    // would keep it wider. The column stays in place, so the column numbers still hold.
    header->setMinimumSectionSize(1);
    header->resizeSection(ParameterTable::SubmenuColumn, 120);
    header->resizeSection(ParameterTable::CommandColumn, 160);
    header->resizeSection(ParameterTable::OptionColumn, 1);
    header->setSectionResizeMode(ParameterTable::OptionColumn, QHeaderView::Fixed);
    header->setStretchLastSection(true);
    connect(m_table, &QTableView::doubleClicked, this, [this] { emit editRequested(selectedRow()); });
}

void ParametersPage::searchRows(int first, int last)
{
    // The range is clamped to the rows that exist. An empty table passes last = -1: the loop does
    // not run, but the counts are still refreshed.
    for (int row = std::max(first, 0); row <= last && row < m_model.rowCount(); ++row)
        m_table->setRowHidden(row, !m_searchRule.matches(m_model.row(row)));
    showCounts();
}

void ParametersPage::showCounts()
{
    m_shown->setText(shownText());
    m_changed->setText(changedText());
}

QString ParametersPage::shownText() const
{
    int shown = 0;
    // The view is asked for each row, since the model does not know which ones the search has
    // hidden.
    for (int row = 0; row < m_model.rowCount(); ++row)
        shown += isRowShown(row) ? 1 : 0;
    return QStringLiteral("%1 of %2 rows").arg(shown).arg(m_model.rowCount());
}

QString ParametersPage::changedText() const
{
    const int changed = m_model.changedCount();
    return changed == 0 ? QString() : QStringLiteral("%1 changed, not written").arg(changed);
}

bool ParametersPage::isRowShown(int row) const
{
    return !m_table->isRowHidden(row);
}

int ParametersPage::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    // Single selection leaves at most one row here. Callers must expect -1, and hiding a row does
    // not deselect it, so the result can be a row the search does not show.
    return rows.isEmpty() ? -1 : rows.front().row();
}

} // namespace z7
