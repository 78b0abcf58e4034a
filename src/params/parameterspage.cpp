#include "params/parameterspage.h"

#include "core/busylock.h"
#include "controls/mybutton.h"
#include "controls/pagecontrolex.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "params/setfilestore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QVBoxLayout>

namespace z7 {

namespace {
QPlainTextEdit *transcript(const char *name)
{
    auto *text = new QPlainTextEdit;
    text->setObjectName(QLatin1String(name));
    text->setReadOnly(true);
    return text;
}
} // namespace

ParametersPage::ParametersPage(ParameterTable &table, ParameterExchange &exchange, SetFileStore &files,
                               BusyLock &busyLock, QWidget *parent)
    : QWidget(parent)
    , m_table(new QTableView)
    , m_rawData(transcript("memRawDataPara"))
    , m_cleanup(transcript("memFiltPara"))
{
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->setSpacing(4);
    const std::pair<const char *, const char *> captions[] = {{"mbtnReadPara", "read parameters"},
                                                              {"mbtnWritePara", "write parameters"},
                                                              {"mbtnLoadPara", "load parameters"},
                                                              {"mbtnSavePara", "save parameters"}};
    for (const auto &[name, caption] : captions) {
        auto *button = new TMyButton(QLatin1String(caption));
        button->setObjectName(QLatin1String(name));
        button->setFixedSize(105, 25);
        buttons->addWidget(button);
        m_buttons.append(button);
    }
    buttons->addStretch();
    connect(m_buttons[0], &TMyButton::clicked, &exchange, &ParameterExchange::readParameters);
    connect(m_buttons[1], &TMyButton::clicked, &exchange, &ParameterExchange::writeParameters);
    connect(m_buttons[2], &TMyButton::clicked, &files, &SetFileStore::loadParameters);
    connect(m_buttons[3], &TMyButton::clicked, &files, &SetFileStore::saveParameters);
    connect(&busyLock, &BusyLock::lockChanged, this, [this](bool locked) {
        for (TMyButton *button : m_buttons)
            button->setEnabled(!locked);
    });

    m_table->setObjectName(QStringLiteral("alvPara"));
    m_table->setModel(&table);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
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
    header->setMinimumSectionSize(1);
    header->resizeSection(ParameterTable::SubmenuColumn, 120);
    header->resizeSection(ParameterTable::CommandColumn, 160);
    header->resizeSection(ParameterTable::OptionColumn, 1);
    header->setSectionResizeMode(ParameterTable::OptionColumn, QHeaderView::Fixed);
    header->setStretchLastSection(true);
    connect(m_table, &QTableView::doubleClicked, this, [this] { emit editRequested(selectedRow()); });

    auto *pages = new TPageControlEx;
    pages->setObjectName(QStringLiteral("pctrlexPara"));
    pages->addPage(QStringLiteral("tabParaTab"), m_table);
    pages->addPage(QStringLiteral("tabParaRaw"), m_rawData);
    pages->addPage(QStringLiteral("tabParaFilt"), m_cleanup);
    pages->showPage(QStringLiteral("tabParaTab"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(buttons);
    layout->addWidget(pages, 1);

    auto freeze = [this](bool frozen) { m_table->setUpdatesEnabled(!frozen); };
    connect(&exchange, &ParameterExchange::tableFrozen, this, freeze);
    connect(&files, &SetFileStore::tableFrozen, this, freeze);
    connect(&exchange, &ParameterExchange::rawDataChanged, m_rawData, &QPlainTextEdit::setPlainText);
    connect(&exchange, &ParameterExchange::cleanupChanged, m_cleanup,
            [this](const QStringList &lines) { m_cleanup->setPlainText(lines.join(u'\n')); });
}

int ParametersPage::selectedRow() const
{
    const QModelIndexList rows = m_table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

} // namespace z7
