#pragma once

#include "controls/mypanel.h"

class QLabel;

namespace z7 {

class JobProgress;
class TMyProgressBar;

// The small panel that long modem operations show in the middle of the main
// window: a caption, a bar, a status text and the current action.
class ProgressPanel : public TMyPanel
{
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget *parent = nullptr);

    QString caption() const;
    QString status() const;
    QString action() const;
    const TMyProgressBar &bar() const { return *m_bar; }

public slots:
    void setCaption(const QString &caption);
    void setStatus(const QString &status);
    void setAction(const QString &action);
    void setMaximum(int maximum);
    void setPosition(int position);
    // Centres the panel on its parent.
    void centre();
    // Shows what a job reports, while the job says it is to be shown.
    void follow(const JobProgress &progress);

private:
    QLabel *m_caption;
    QLabel *m_status;
    QLabel *m_action;
    TMyProgressBar *m_bar;
};

} // namespace z7
