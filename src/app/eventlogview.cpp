/*
 * Appends log lines while keeping either the end of the list or the user's place in view. Where
 * the view stands is noted before rows change, because inserting and removing rows shifts the
 * indexes it is based on.
 */
#include "app/eventlogview.h"

#include "core/eventlog.h"

#include <QScrollBar>

#include <algorithm>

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

namespace {
QListWidgetItem *rowOf(const QString &line)
{
    auto *item = new QListWidgetItem(line);
    item->setSizeHint(QSize(0, EventLogView::rowHeight));
    return item;
}
} // namespace

void EventLogView::appendLine(const QString &line, const QString &droppedNotice)
{
    const int top = topRow();
    // With 22 visible rows and top row 78, a list of 100 rows shows its end. A list not yet full
    // never matches, and needs no scrolling.
    const bool showingEnd = count() == visibleRows() + top;
    int rowsGoneAbove = 0;   // rows removed above the view, less rows inserted there
    if (!droppedNotice.isEmpty()) {
        if (m_noticeShown) {
            item(0)->setText(droppedNotice);
        } else {
            insertItem(0, rowOf(droppedNotice));
            m_noticeShown = true;
            --rowsGoneAbove;
        }
    }
    auto *added = rowOf(line);
    addItem(added);
    while (count() > EventLog::maxLines) {
        // The notice stays in row 0. When it first appears in a full list, two rows go and one
        // comes, so a view at row 40 moves to 39. takeItem() gives up ownership, hence the delete.
        delete takeItem(m_noticeShown ? 1 : 0);
        ++rowsGoneAbove;
    }
    if (showingEnd)
        scrollToItem(added, QAbstractItemView::PositionAtBottom);
    else if (rowsGoneAbove != 0)
        verticalScrollBar()->setValue(std::max(0, top - rowsGoneAbove));
}

} // namespace z7
