#pragma once

#include "controls/panel.h"

class QLabel;

namespace z7 {

class ProgressBar;

// The small panel that long modem operations show in the middle of the main
// window: a caption, a bar, a status text and the current action.
class ProgressPanel : public Panel
{
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget *parent = nullptr);

    QString caption() const;
    QString status() const;
    QString action() const;
    const ProgressBar &bar() const { return *m_bar; }

public slots:
    void setCaption(const QString &caption);
    void setStatus(const QString &status);
    void setAction(const QString &action);
    void setMaximum(int maximum);
    void setPosition(int position);
    // Centres the panel on its parent.
    void centre();

private:
    QLabel *m_caption;
    QLabel *m_status;
    QLabel *m_action;
    ProgressBar *m_bar;
};

} // namespace z7
