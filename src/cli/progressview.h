#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>

class QIODevice;

namespace z7 {
class JobProgress;
}

namespace z7::cli {

// What a job's position counts, for the rate: commands, or bytes worked
// out from the position.
struct ProgressUnit
{
    QString title;                                 // shown when the job gives no caption
    QString name;                                  // "cmd": shown as "12.0 cmd/s"
    std::function<qint64(int position)> bytes;     // set: the rate and amounts are bytes
};

// A job's progress on standard error: on a terminal one line with a bar,
// the percentage, the rate and the time left, redrawn at most ten times a
// second; elsewhere a line with the job's caption when it starts to count,
// then one at every tenth of the way. The rate is measured from the moment
// the job sets its maximum.
class ProgressView : public QObject
{
    Q_OBJECT
public:
    ProgressView(const JobProgress &progress, QIODevice &err, bool terminal, ProgressUnit unit,
                 QObject *parent = nullptr);
    ~ProgressView() override;

    // Ends the bar's line (the next text starts on a line of its own).
    void finish();

    // "[#####.....]  50%  12.0 cmd/s  0:04 left" for a position of a
    // maximum after `elapsedMs`.
    static QString barText(int position, int maximum, qint64 elapsedMs, const ProgressUnit &unit);
    // "  12.0 cmd/s  0:04 left"; empty before the first step.
    static QString rateText(int position, int maximum, qint64 elapsedMs, const ProgressUnit &unit);

private:
    void shownChanged(bool shown);
    void maximumChanged();
    QString caption() const;
    void draw(bool force);
    void write(const QString &text);

    const JobProgress &m_progress;
    QIODevice &m_err;
    bool m_terminal;
    ProgressUnit m_unit;
    QElapsedTimer m_started;
    qint64 m_lastDrawMs = -1;
    int m_lastTenth = -1;
    bool m_captionShown = false;
    bool m_lineOpen = false;
};

} // namespace z7::cli
