#pragma once

#include <QObject>
#include <QString>

namespace z7 {

// What a long modem job shows while it runs: a caption, the status text of
// its state, an action text (the command, "%d / %d", the bytes so far), a
// position out of a maximum, and whether it is shown at all. The progress
// panel, the FIRMWARE page and the command line all show it.
class JobProgress : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    void setCaption(const QString &caption);
    void setStatus(const QString &status);
    void setAction(const QString &action);
    void setMaximum(int maximum);
    void setPosition(int position);
    void setShown(bool shown);

    const QString &caption() const { return m_caption; }
    const QString &status() const { return m_status; }
    const QString &action() const { return m_action; }
    int maximum() const { return m_maximum; }
    int position() const { return m_position; }
    bool isShown() const { return m_shown; }

signals:
    void captionChanged(const QString &caption);
    void statusChanged(const QString &status);
    void actionChanged(const QString &action);
    void maximumChanged(int maximum);
    void positionChanged(int position);
    void shownChanged(bool shown);

private:
    QString m_caption;
    QString m_status;
    QString m_action;
    int m_maximum = 0;
    int m_position = 0;
    bool m_shown = false;
};

} // namespace z7
