/*
 * Runs a nested event loop until a single-shot timer quits it; that loop also delivers the timer's
 * own timeout.
 */
#include "core/delay.h"

#include <QEventLoop>
#include <QTimer>

namespace z7 {

void delayWithMessages(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
}

} // namespace z7
