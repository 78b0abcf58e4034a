#pragma once

#include <QListWidget>

namespace z7 {

// The LOG page's list, which shows the event log's lines as they come. A new
// line scrolls into view only when the list was showing its last line; while
// the user has scrolled up the view stays on the lines it shows. Like the log
// it keeps at most EventLog::maxLines rows, the first one then saying how
// many older lines were dropped.
class EventLogView : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 18;

    explicit EventLogView(QWidget *parent = nullptr);

    // Connected to EventLog::lineAdded.
    void appendLine(const QString &line, const QString &droppedNotice = QString());

    // Index of the first visible row.
    int topRow() const;
    int visibleRows() const;

private:
    bool m_noticeShown = false;
};

} // namespace z7
