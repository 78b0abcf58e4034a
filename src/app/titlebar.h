#pragma once

#include "controls/mypanel.h"

class QLabel;

namespace z7 {

class TMyButton;

// The borderless window's title bar: icon, title text, "_" and "X".
// Pressing any mouse button on the bar or the title drags the window, which
// snaps to the screen edges within 10 pixels.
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
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_title;
    TMyButton *m_min;
    TMyButton *m_close;
};

} // namespace z7
