#pragma once

#include "controls/panel.h"

class QLabel;

namespace z7 {

class FlatButton;

// The borderless window's title bar: icon, title text, "_" and "X".
// Pressing on the bar or the title drags the window.
class TitleBar : public Panel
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
    FlatButton *m_min;
    FlatButton *m_close;
};

} // namespace z7
