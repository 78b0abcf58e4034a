/*
 * Ends the program in steps that may take several passes. The window asks readyToClose(); while a
 * job is busy the answer is false, the job is told to stop and a timer starts. Either the end of
 * the job or the timer emits closeAgain(), on which the window asks again and gets true. The flags
 * m_closing, m_waiting and m_forced carry the state from one pass to the next.
 */
#include "app/closing.h"

#include "app/appcore.h"
#include "core/signalwatch.h"

#include <cstring>

namespace z7 {

ClosingSequence::ClosingSequence(AppCore &core, std::function<void()> saveSettings, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_saveSettings(std::move(saveSettings))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_core.eventLog().addEventError(QStringLiteral("CLOSING: %1 did not end within %2 s; the link is closed under it")
                                            .arg(m_core.modem().link().conversation().job())
                                            .arg(jobEndLimitMs / 1000));
        // Lets the next readyToClose() pass although the conversation is still busy.
        m_forced = true;
        emit closeAgain();
    });
    connect(&m_core.modem().link().conversation(), &ModemConversation::busyChanged, this, [this](bool busy) {
        // Jobs also end in normal work; only an end that was waited for may close the window.
        if (!busy && m_waiting) {
            m_waiting = false;
            m_limit.stop();
            emit closeAgain();
        }
    });
}

// Saved before anything else: a second signal loses nothing.
void ClosingSequence::beginClosing()
{
    if (!m_closing) {
        m_closing = true;
        m_saveSettings();
    }
}

bool ClosingSequence::readyToClose()
{
    beginClosing();
    if (m_core.modem().link().conversation().isBusy() && !m_forced) {
        if (!m_waiting)
            stopRunningJob(QStringLiteral("the program closes"));
        return false;
    }
    if (m_core.modem().link().isModemOpen() || m_core.modem().link().isConnecting())
        m_core.modem().link().closeModem();
    return true;
}

void ClosingSequence::stopRunningJob(const QString &why)
{
    const QString job = m_core.modem().link().conversation().job();
    m_core.eventLog().addEventInfo(QStringLiteral("CLOSING: %1 ends first").arg(job));
    emit notice(QStringLiteral("Z7config: %1 ends first (%2)").arg(job, why));
    // Set before stopJob(), so that a job ending within that call is already seen as waited for.
    m_waiting = true;
    m_limit.start(jobEndLimitMs);
    m_core.modem().stopJob(why);
}

void ClosingSequence::signalReceived(int signalNumber)
{
    if (++m_signals > 1) {
        emit notice(QStringLiteral("Z7config: %1 again; ending at once").arg(SignalWatch::signalName(signalNumber)));
        // The shell's convention for an end by signal: SIGTERM, 15, gives 143.
        emit endNow(128 + signalNumber);
        return;
    }
    emit notice(QStringLiteral("Z7config: %1 received; closing").arg(SignalWatch::signalName(signalNumber)));
    m_core.eventLog().addEventInfo(QStringLiteral("CLOSING: %1 received").arg(SignalWatch::signalName(signalNumber)));
    beginClosing();
    emit closeAgain();
}

bool ClosingSequence::commitSessionData(bool mayCancelLogout)
{
    m_saveSettings();
    if (!m_core.modem().firmware().isRunning())
        return false;
    // Only a firmware update holds up the logout; when it may not, the update is told to stop and
    // the session gets its answer without waiting for the end.
    if (mayCancelLogout) {
        m_core.eventLog().addEventError(QStringLiteral("LOGOUT: a firmware update is running; the session was asked to wait"));
        return true;
    }
    stopRunningJob(QStringLiteral("the desktop session ends"));
    return false;
}

} // namespace z7
