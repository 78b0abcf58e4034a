/*
 * Shows a job's progress on an output device, driven by the signals of a JobProgress. On a
 * terminal, draw() rewrites one line in place with a bar; elsewhere it adds a line whenever
 * another tenth is reached. A change of the maximum restarts the clock that speed and remaining
 * time are reckoned from. An open terminal line is closed when the progress is hidden or the view
 * is destroyed.
 */
#include "cli/progressview.h"

#include "core/progress.h"
#include "core/textutil.h"

#include <QIODevice>

#include <algorithm>

namespace z7::cli {

namespace {
constexpr int barWidth = 24;
// Least time between two redraws on a terminal, unless the draw is forced.
constexpr qint64 redrawMs = 100;

// Byte amounts step by 1024, so 1536 gives "1.5 KiB". Other amounts get no unit here; rateText()
// adds its name.
QString amountText(double amount, bool bytes)
{
    if (!bytes)
        return QString::number(amount, 'f', 1);
    if (amount >= 1024.0 * 1024.0)
        return QString::number(amount / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MiB");
    if (amount >= 1024.0)
        return QString::number(amount / 1024.0, 'f', 1) + QStringLiteral(" KiB");
    return QString::number(amount, 'f', 0) + QStringLiteral(" B");
}

// Minutes are not split into hours: 125 seconds give "2:05" and 3725 give "62:05".
QString durationText(qint64 seconds)
{
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
} // namespace

// The progress and the device are held by reference. The device must outlive the view, whose
// destructor may still write to it.
ProgressView::ProgressView(const JobProgress &progress, QIODevice &err, bool terminal, ProgressUnit unit,
                           QObject *parent)
    : QObject(parent)
    , m_progress(progress)
    , m_err(err)
    , m_terminal(terminal)
    , m_unit(std::move(unit))
{
    connect(&progress, &JobProgress::shownChanged, this, &ProgressView::shownChanged);
    connect(&progress, &JobProgress::maximumChanged, this, &ProgressView::maximumChanged);
    connect(&progress, &JobProgress::positionChanged, this, [this] { draw(false); });
    m_started.start();
}

ProgressView::~ProgressView()
{
    finish();
}

QString ProgressView::barText(int position, int maximum, qint64 elapsedMs, const ProgressUnit &unit)
{
    // At least 1, so the divisions below never divide by zero. Position 30 of 120 fills 30 * 24 /
    // 120 = 6 cells and shows 25%.
    const int max = std::max(maximum, 1);
    const int pos = std::clamp(position, 0, max);
    const int filled = pos * barWidth / max;
    return u'[' + QString(filled, u'#') + QString(barWidth - filled, u'.') + u']'
           + QStringLiteral(" %1%").arg(pos * 100 / max, 3) + rateText(pos, max, elapsedMs, unit);
}

QString ProgressView::rateText(int position, int maximum, qint64 elapsedMs, const ProgressUnit &unit)
{
    if (elapsedMs <= 0 || position <= 0)
        return QString();
    const bool bytes = static_cast<bool>(unit.bytes);
    const double done = bytes ? static_cast<double>(unit.bytes(position)) : position;
    const double total = bytes ? static_cast<double>(unit.bytes(maximum)) : maximum;
    // The mean since the clock started: 30 of 120 steps in 2000 ms are 15 a second, and the 90
    // left take 6 seconds, "0:06".
    const double perSecond = done * 1000.0 / static_cast<double>(elapsedMs);
    QString text = QStringLiteral("  %1%2/s").arg(amountText(perSecond, bytes), bytes ? QString() : u' ' + unit.name);
    if (perSecond > 0)
        text += QStringLiteral("  %1 left").arg(durationText(static_cast<qint64>((total - done) / perSecond + 0.5)));
    return text;
}

void ProgressView::shownChanged(bool shown)
{
    if (!shown) {
        // Forced, because the redraw limit may have held back the last position.
        draw(true);
        finish();
    }
}

void ProgressView::maximumChanged()
{
    m_started.restart();
    m_lastTenth = -1;
    m_captionShown = false;
}

QString ProgressView::caption() const
{
    return escapedForDisplay(m_progress.caption().isEmpty() ? m_unit.title : m_progress.caption());
}

void ProgressView::draw(bool force)
{
    const int maximum = m_progress.maximum();
    const int position = m_progress.position();
    if (maximum <= 0)
        return;
    if (m_terminal) {
        const qint64 now = m_started.elapsed();
        if (!force && m_lastDrawMs >= 0 && now - m_lastDrawMs < redrawMs)
            return;
        m_lastDrawMs = now;
        // The carriage return goes back to the line's start, and the escape sequence clears what a
        // longer earlier text left behind.
        write(u'\r' + caption() + u' ' + barText(position, maximum, now, m_unit)
              + QStringLiteral("\x1b[K"));
        m_lineOpen = true;
        return;
    }
    const int pos = std::clamp(position, 0, maximum);
    // Position 37 of 120 gives tenth 3, and nothing more is written until the tenth changes.
    const int tenth = pos * 10 / maximum;
    if (tenth == m_lastTenth)
        return;
    m_lastTenth = tenth;
    // exchange() returns the old value, so the caption is written once per maximum.
    if (!std::exchange(m_captionShown, true))
        write(caption() + u'\n');
    write(QStringLiteral("  %1% (%2 of %3)%4\n")
              .arg(pos * 100 / maximum, 3)
              .arg(pos)
              .arg(maximum)
              .arg(rateText(pos, maximum, m_started.elapsed(), m_unit)));
}

void ProgressView::finish()
{
    // Makes a second call harmless: hiding the progress and the destructor both come here, but
    // only one newline is written.
    if (m_lineOpen) {
        write(QStringLiteral("\n"));
        m_lineOpen = false;
    }
}

void ProgressView::write(const QString &text)
{
    m_err.write(text.toUtf8());
}

} // namespace z7::cli
