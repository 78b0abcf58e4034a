/*
 * Turns a baud rate into a byte budget derived from elapsed time and releases queued bytes against
 * it. The budget is what the line has carried since the stream began minus what was already taken,
 * so a late timer is made up for by a larger next piece. The queue removes a piece, books it with
 * take(), delivers it, and rearms its timer while bytes remain.
 */
#include "modemsim/linepacer.h"

#include <algorithm>
#include <limits>

namespace z7::sim {

namespace {
constexpr int sliceMs = 4;   // a paced line wakes up about this often while busy
}

LinePacer::LinePacer()
{
    m_clock.start();
}

void LinePacer::setBaud(int baud)
{
    m_baud = std::max(0, baud);
    m_startUs = nowUs();
    m_taken = 0;
}

void LinePacer::begin()
{
    if (!isPaced())
        return;
    const qint64 now = nowUs();
    // The moment the last taken byte leaves the line: with 11520 bytes taken at 115200 baud, one
    // second after the start. Without this reset, idle time would count as budget and release a
    // burst.
    const qint64 freeAt = m_startUs + m_taken * 1000000 / bytesPerSecond();
    if (freeAt < now) {   // the line was idle: the stream starts now
        m_startUs = now;
        m_taken = 0;
    }
}

qint64 LinePacer::allowance() const
{
    if (!isPaced())
        return std::numeric_limits<qint64>::max();
    const qint64 carried = (nowUs() - m_startUs) * bytesPerSecond() / 1000000;
    return std::max<qint64>(0, carried - m_taken);
}

void LinePacer::take(qint64 count)
{
    m_taken += count;
}

int LinePacer::msUntil(qint64 count) const
{
    if (!isPaced())
        return 0;
    // Adding 999 rounds up, so the timer does not fire before the bytes are due: 46 bytes at
    // 115200 baud need 3993 us, which gives 4 ms.
    const qint64 dueUs = m_startUs + (m_taken + count) * 1000000 / bytesPerSecond();
    return static_cast<int>(std::max<qint64>(1, (dueUs - nowUs() + 999) / 1000));
}

qint64 LinePacer::bytesIn(int ms) const
{
    return std::max<qint64>(1, bytesPerSecond() * ms / 1000);
}

PacedQueue::PacedQueue(std::function<void(const QByteArray &)> deliver, QObject *parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PacedQueue::release);
}

void PacedQueue::setBaud(int baud)
{
    m_pacer.setBaud(baud);
    release();
}

void PacedQueue::push(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!m_pacer.isPaced() && m_queue.isEmpty()) {
        m_deliver(bytes);
        return;
    }
    if (m_queue.isEmpty())
        m_pacer.begin();
    m_queue += bytes;
    // A push from inside the deliver callback only appends; the release() already running arms the
    // timer afterwards.
    if (!m_timer.isActive() && !m_releasing)
        release();
}

void PacedQueue::deliverAll()
{
    m_timer.stop();
    const QByteArray rest = std::exchange(m_queue, QByteArray());
    if (!rest.isEmpty())
        m_deliver(rest);
}

void PacedQueue::clear()
{
    m_queue.clear();
    m_timer.stop();
}

void PacedQueue::release()
{
    const qint64 count = std::min<qint64>(m_queue.size(), m_pacer.allowance());
    if (count > 0) {
        const QByteArray piece = m_queue.left(count);
        // Removed and booked before delivery, so bytes pushed by the callback line up behind the
        // remainder.
        m_queue.remove(0, count);
        m_pacer.take(count);
        m_releasing = true;
        m_deliver(piece);   // may push more
        m_releasing = false;
    }
    if (m_queue.isEmpty()) {
        m_timer.stop();
        return;
    }
    const qint64 next = std::min<qint64>(m_queue.size(), m_pacer.bytesIn(sliceMs));
    m_timer.start(m_pacer.msUntil(next));
}

} // namespace z7::sim
