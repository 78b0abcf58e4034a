#pragma once

#include <QList>
#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace z7 {

// Turns the signals that end a program (Ctrl-C, kill, a closed terminal)
// into a Qt signal on the event loop, so that a running job can end through
// its own end path instead of the process dying in the middle of it.
//
// The handler only writes the signal's number into a pipe; the event loop
// reads it and emits caught(). While a watch lives it replaces the earlier
// handlers of its signals; they are back once it is destroyed. Watches nest:
// the newest one gets the signals until it goes.
class SignalWatch : public QObject
{
    Q_OBJECT
public:
    static QList<int> endingSignals() { return {SIGINT, SIGTERM, SIGHUP}; }

    explicit SignalWatch(const QList<int> &signalNumbers = endingSignals(), QObject *parent = nullptr);
    ~SignalWatch() override;
    SignalWatch(const SignalWatch &) = delete;
    SignalWatch &operator=(const SignalWatch &) = delete;

    // False when the pipe or a handler could not be set up (the signals then
    // act as they did before).
    bool isActive() const { return m_active; }

signals:
    // Once per signal received (a burst beyond what the pipe holds is cut short).
    void caught(int signalNumber);

private:
    void readPipe();

    struct Previous
    {
        int signalNumber;
        struct sigaction action;
    };
    QList<Previous> m_previous;
    int m_readFd = -1;
    int m_writeFd = -1;
    int m_outerWriteFd = -1;   // the watch this one nests in
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};

} // namespace z7
