#pragma once

#include <QStackedWidget>

namespace z7 {

// A page control without a tab row: every page covers the whole control and
// buttons elsewhere choose the page shown.
class TPageControlEx : public QStackedWidget
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;

    // Adds a page under an object name, so callers can find it again.
    QWidget *addPage(const QString &name, QWidget *page = nullptr)
    {
        if (page == nullptr)
            page = new QWidget;
        page->setObjectName(name);
        addWidget(page);
        return page;
    }

    QWidget *page(const QString &name) const { return findChild<QWidget *>(name, Qt::FindDirectChildrenOnly); }
    void showPage(const QString &name) { setCurrentWidget(page(name)); }
};

} // namespace z7
