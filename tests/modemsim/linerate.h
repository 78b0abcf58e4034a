#pragma once

// Measures the byte rate of the simulator's serial side in each direction,
// as the program would see it: bytes per second from the first arrival to
// the last, the first arrival not counted.
#include "modemsim/modemsimulator.h"
#include "rawpeers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <poll.h>

namespace z7::test {

struct Arrivals
{
    QElapsedTimer clock;
    qint64 firstNs = -1;
    qint64 lastNs = -1;
    qsizetype firstBytes = 0;
    qsizetype total = 0;

    void add(qsizetype bytes)
    {
        if (bytes <= 0)
            return;
        const qint64 now = clock.nsecsElapsed();
        if (firstNs < 0) {
            firstNs = now;
            firstBytes = bytes;
        }
        lastNs = now;
        total += bytes;
    }
    double bytesPerSecond() const
    {
        return lastNs > firstNs ? static_cast<double>(total - firstBytes) * 1e9 / static_cast<double>(lastNs - firstNs) : 0.0;
    }
};

inline QByteArray lineTestBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('A' + i % 26);
    return bytes;
}

// Serves events while `step` makes progress, until `done` or the time is up.
template <typename Step, typename Done>
void serveUntil(Step step, Done done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) {
        step();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ::poll(nullptr, 0, 1);
    }
}

// The modem sends `size` bytes; the program's end reads them.
inline double rateToProgram(sim::ModemSimulator &simulator, qsizetype size)
{
    RawSerial port(simulator.ptyPath());
    Arrivals arrivals;
    arrivals.clock.start();
    simulator.pty()->send(lineTestBytes(size));
    serveUntil([&] { arrivals.add(port.readNow()); }, [&] { return arrivals.total >= size; }, 60000);
    return arrivals.total == size ? arrivals.bytesPerSecond() : 0.0;
}

// The program's end writes `size` bytes as fast as the terminal takes them;
// the modem receives them.
inline double rateFromProgram(sim::ModemSimulator &simulator, qsizetype size)
{
    RawSerial port(simulator.ptyPath());
    Arrivals arrivals;
    arrivals.clock.start();
    const auto connection = QObject::connect(simulator.pty(), &sim::PtyLink::received,
                                             [&](const QByteArray &bytes) { arrivals.add(bytes.size()); });
    QByteArray left = lineTestBytes(size);
    serveUntil([&] { left.remove(0, port.write(left)); }, [&] { return arrivals.total >= size; }, 60000);
    QObject::disconnect(connection);
    return arrivals.total == size ? arrivals.bytesPerSecond() : 0.0;
}

} // namespace z7::test
