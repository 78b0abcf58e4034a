#pragma once

#include "controls/mypanel.h"

class QLabel;

namespace z7 {

class TMyButton;

// The borderless window's title bar: icon, title text, "_" and "X".
// Pressing on the bar or the title drags the window.
class TitleBar : public TMyPanel
{
    Q_OBJECT
public:
    explicit TitleBar(QWidget *parent = nullptr);

    static QString titleHtml(const QString &version);
    QString titleText() const;

signals:
    void minimizeClicked();
    void closeClicked();
    void iconClicked();
    void iconDoubleClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    TMyButton *m_min;
    TMyButton *m_close;
};

} // namespace z7
