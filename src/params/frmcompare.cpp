/*
 * Shows the rows of a finished comparison between modem and file, lets the operator check some of
 * them and hands the checked ones on to be written. The ready signal of ParameterCompare brings
 * the window up through showComparison(), which fills the model and derives the summary and the
 * button from it. From then on the model holds the check marks, and the delegate colours the cells
 * from the model's comparison role. The write button follows two sources, the check marks and the
 * busy lock, and writeSelected() tests both again before it closes the window and passes the rows
 * on.
 */
#include "params/frmcompare.h"

#include "controls/mybutton.h"
#include "core/busylock.h"
#include "params/parametercompare.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace z7 {

namespace {
// Differences stand out; what cannot be written is grey.
class ComparisonDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option from the model's own roles, so it has to run first; a
        // colour set before it could be overwritten.
        QStyledItemDelegate::initStyleOption(option, index);
        switch (static_cast<Comparison>(index.data(CompareTable::ComparisonRole).toInt())) {
        case Comparison::Same:
            break;
        case Comparison::Differs:
            option->backgroundBrush = QColor(0xFF, 0xE0, 0xA8);
            break;
        case Comparison::OnlyInFile:
        case Comparison::OnlyInModem:
            option->backgroundBrush = QColor(0xDD, 0xEB, 0xFF);
            break;
        case Comparison::ReadOnly:
            // Only the normal text colour changes here. A selected row is drawn in the highlight
            // colours, so the grey does not show there.
            option->palette.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
            break;
        }
    }
};
} // namespace

TfrmCompare::TfrmCompare(ParameterCompare &compare, BusyLock &busyLock, QWidget *parent)
    : QDialog(parent)
    , m_compare(compare)
    , m_busyLock(busyLock)
    , m_source(new QLabel)
    , m_summary(new QLabel)
    , m_differencesOnly(new QCheckBox(QStringLiteral("differences only")))
    , m_view(new QTableView)
    , m_write(new TMyButton(QStringLiteral("write selected")))
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Z7config - compare"));
    resize(660, 520);
    m_source->setObjectName(QStringLiteral("lblCompareSource"));
    // A file name may hold characters such as "<" or "&"; as plain text the label does not take
    // them for markup.
    m_source->setTextFormat(Qt::PlainText);
    m_summary->setObjectName(QStringLiteral("lblCompareSummary"));
    m_differencesOnly->setObjectName(QStringLiteral("chkDifferencesOnly"));
    m_write->setObjectName(QStringLiteral("mbtnWriteSelected"));
    m_write->setFixedSize(120, 25);
    auto *close = new TMyButton(QStringLiteral("close"));
    close->setObjectName(QStringLiteral("mbtnCompareClose"));
    close->setFixedSize(80, 25);

    m_view->setObjectName(QStringLiteral("alvCompare"));
    m_view->setModel(&m_model);
    // A view does not own its delegate, so the view is made its parent and deletes it.
    m_view->setItemDelegate(new ComparisonDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(18);
    // The header has sections only once the model is set, so the widths must come after
    // setModel(); before that these calls would have no effect.
    m_view->horizontalHeader()->resizeSection(CompareTable::CommandColumn, 180);
    m_view->horizontalHeader()->resizeSection(CompareTable::ModemColumn, 125);
    m_view->horizontalHeader()->resizeSection(CompareTable::FileColumn, 125);
    m_view->horizontalHeader()->resizeSection(CompareTable::DefaultColumn, 55);
    m_view->horizontalHeader()->setStretchLastSection(true);

    auto *options = new QHBoxLayout;
    options->addWidget(m_summary, 1);
    options->addWidget(m_differencesOnly);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_write);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_source);
    layout->addLayout(options);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    // The filter acts in the model, not in the view, so the rows to write are asked of the model
    // as well.
    connect(m_differencesOnly, &QCheckBox::toggled, &m_model, &CompareTable::setDifferencesOnly);
    connect(&m_model, &CompareTable::checkedChanged, this, &TfrmCompare::refreshWriteButton);
    connect(&busyLock, &BusyLock::lockChanged, this, &TfrmCompare::refreshWriteButton);
    connect(m_write, &TMyButton::clicked, this, &TfrmCompare::writeSelected);
    connect(close, &TMyButton::clicked, this, &QDialog::reject);
    connect(&compare, &ParameterCompare::ready, this, &TfrmCompare::showComparison);
}

// Runs for each new comparison, also while the window is still open: the new rows replace the old
// ones and the window comes to the front.
void TfrmCompare::showComparison()
{
    m_model.setRows(m_compare.rows());
    m_source->setText(QStringLiteral("The modem's settings beside those of %1")
                          .arg(QFileInfo(m_compare.fileName()).fileName()));
    // Summary and button are both computed from the model, so they follow setRows().
    m_summary->setText(summaryText());
    refreshWriteButton();
    show();
    raise();
    activateWindow();
}

QString TfrmCompare::summaryText() const
{
    return m_model.summary();
}

void TfrmCompare::refreshWriteButton()
{
    m_write->setEnabled(!m_busyLock.isLocked() && !m_model.checkedRows().isEmpty());
}

// The checked rows go as every write goes; the comparison is then out of date.
void TfrmCompare::writeSelected()
{
    // The rows are copied before the window closes. The tests repeat those of the button because
    // this method is public and can be called without it.
    const QList<ParameterRow> rows = m_model.checkedRows();
    if (rows.isEmpty() || m_busyLock.isLocked())
        return;
    accept();
    m_compare.writeSelected(rows);
}

} // namespace z7
