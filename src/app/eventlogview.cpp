#include "app/eventlogview.h"

#include <QScrollBar>

namespace z7 {

EventLogView::EventLogView(QWidget *parent)
    : QListWidget(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPointSize(8);
    setFont(listFont);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
}

int EventLogView::topRow() const
{
    return verticalScrollBar()->value();
}

int EventLogView::visibleRows() const
{
    return viewport()->height() / rowHeight;
}

void EventLogView::appendLine(const QString &line)
{
    const int rows = visibleRows();
    const int top = topRow();
    auto *item = new QListWidgetItem(line);
    item->setSizeHint(QSize(0, rowHeight));
    addItem(item);
    if (count() == rows + top + 1)
        scrollToItem(item, QAbstractItemView::PositionAtBottom);
}

} // namespace z7
