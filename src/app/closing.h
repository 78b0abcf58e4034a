#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace z7 {

class AppCore;

// How the program ends, whether by "X", by a signal (logout, kill, Ctrl-C)
// or at the end of a desktop session: the settings are saved first; a job
// that talks to the modem then ends through its own end path (NAK to a
// firmware loader, ESC to a log transfer, a batch stopped), for a few
// seconds at most; then the link closes.
class ClosingSequence : public QObject
{
    Q_OBJECT
public:
    // A job that has not ended after this long is left to the closing link.
    static constexpr int jobEndLimitMs = 5000;

    ClosingSequence(AppCore &core, std::function<void()> saveSettings, QObject *parent = nullptr);

    // The window's close event asks: true when it may close now; otherwise
    // closeAgain() follows once the running job has ended.
    bool readyToClose();
    // A signal ends the program: the first closes the window, a second one
    // during the closing ends the program at once.
    void signalReceived(int signalNumber);
    // The desktop session ends: what "X" saves is saved. A running firmware
    // update asks the session to wait (true: cancel the logout) when the
    // session lets it; otherwise it ends through its end path.
    bool commitSessionData(bool mayCancelLogout);

    bool isClosing() const { return m_closing; }

signals:
    void closeAgain();
    // Something the operator starting the program from a terminal should read.
    void notice(const QString &text);
    // A second signal: end at once with this exit code.
    void endNow(int exitCode);

private:
    void beginClosing();
    void stopRunningJob(const QString &why);

    AppCore &m_core;
    std::function<void()> m_saveSettings;
    bool m_closing = false;
    bool m_waiting = false;
    bool m_forced = false;
    int m_signals = 0;
    QTimer m_limit;
};

} // namespace z7
