#pragma once

#include <QListWidget>

namespace z7 {

// The LOG page's list. A new line scrolls into view only when the list was
// showing its last line; while the user has scrolled up the view stays put.
class EventLogView : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int rowHeight = 18;

    explicit EventLogView(QWidget *parent = nullptr);

    void appendLine(const QString &line);

    // Index of the first visible row.
    int topRow() const;
    int visibleRows() const;
};

} // namespace z7
