#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace z7::sim {

// The timing of one direction of a serial line: at 8N1 a byte takes ten bit
// times, so a line of `baud` carries baud / 10 bytes per second. A byte may
// pass once the line has had the time to carry it; bytes queued while the
// line is busy follow the earlier ones without a gap, so a long stream keeps
// the exact rate however late the timers that release it come.
class LinePacer
{
public:
    LinePacer();

    void setBaud(int baud);     // 0: no pacing at all
    int baud() const { return m_baud; }
    bool isPaced() const { return m_baud > 0; }
    qint64 bytesPerSecond() const { return m_baud / 10; }

    // A stream starts (or goes on, when the line is still busy with the
    // previous bytes) now.
    void begin();
    // How many bytes the line has carried since begin() and were not yet taken.
    qint64 allowance() const;
    void take(qint64 count);
    // Milliseconds until `count` more bytes have been carried (at least 1).
    int msUntil(qint64 count) const;
    // Bytes the line carries in about `ms` milliseconds (at least 1).
    qint64 bytesIn(int ms) const;

private:
    qint64 nowUs() const { return m_clock.nsecsElapsed() / 1000; }

    QElapsedTimer m_clock;
    int m_baud = 0;
    qint64 m_startUs = 0;   // when byte 0 of the current stream started
    qint64 m_taken = 0;     // bytes of the current stream already passed
};

// Bytes waiting for a paced line: what push() gets is handed to `deliver`
// at the line's rate, in pieces of a few milliseconds, driven by one timer.
// Without a rate everything is delivered at once.
class PacedQueue : public QObject
{
    Q_OBJECT
public:
    explicit PacedQueue(std::function<void(const QByteArray &)> deliver, QObject *parent = nullptr);

    void setBaud(int baud);
    int baud() const { return m_pacer.baud(); }
    void push(const QByteArray &bytes);
    // Hands on at once what is still waiting (the line carried it already
    // when the other side hung up).
    void deliverAll();
    void clear();
    qsizetype pending() const { return m_queue.size(); }

private:
    void release();

    std::function<void(const QByteArray &)> m_deliver;
    LinePacer m_pacer;
    QByteArray m_queue;
    QTimer m_timer;
    bool m_releasing = false;
};

} // namespace z7::sim
