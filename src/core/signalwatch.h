#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <csignal>
#include <memory>

namespace z7 {

// Turns the signals that end a program (Ctrl-C, kill, a closed terminal)
// into a Qt signal on the event loop, so that a running job can end through
// its own end path instead of the process dying in the middle of it.
//
// On Linux the handler only writes the signal's number into a pipe that the
// event loop reads. On Windows a console control handler does the same for
// Ctrl-C and Ctrl-Break (as SIGINT) and for a closed console window, a
// logoff or a shutdown (as SIGTERM).
//
// While a watch lives it replaces the earlier handlers of its signals; they
// are back once it is destroyed. Watches nest: the newest one gets the
// signals until it goes.
class SignalWatch : public QObject
{
    Q_OBJECT
public:
    static QList<int> endingSignals();
    static QString signalName(int signalNumber);

    explicit SignalWatch(const QList<int> &signalNumbers = endingSignals(), QObject *parent = nullptr);
    ~SignalWatch() override;
    SignalWatch(const SignalWatch &) = delete;
    SignalWatch &operator=(const SignalWatch &) = delete;

    // False when the handlers could not be set up (the signals then act as
    // they did before).
    bool isActive() const { return m_active; }

signals:
    // Once per signal received (a burst beyond what the pipe holds is cut short).
    void caught(int signalNumber);

private:
    struct Platform;   // the system's handlers
    std::unique_ptr<Platform> m_platform;
    bool m_active = false;
};

} // namespace z7
