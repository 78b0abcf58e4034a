#include "app/closing.h"

#include "app/appcore.h"

#include <csignal>
#include <cstring>

namespace z7 {

namespace {
QString signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: break;
    }
    return QStringLiteral("signal %1").arg(signalNumber);
}
} // namespace

ClosingSequence::ClosingSequence(AppCore &core, std::function<void()> saveSettings, QObject *parent)
    : QObject(parent)
    , m_core(core)
    , m_saveSettings(std::move(saveSettings))
{
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
        m_core.eventLog().addEventError(QStringLiteral("CLOSING: %1 did not end within %2 s; the link is closed under it")
                                            .arg(m_core.link().conversation().job())
                                            .arg(jobEndLimitMs / 1000));
        m_forced = true;
        emit closeAgain();
    });
    connect(&m_core.link().conversation(), &ModemConversation::busyChanged, this, [this](bool busy) {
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
    if (m_core.link().conversation().isBusy() && !m_forced) {
        if (!m_waiting)
            stopRunningJob(QStringLiteral("the program closes"));
        return false;
    }
    if (m_core.link().isModemOpen() || m_core.link().isConnecting())
        m_core.link().closeModem();
    return true;
}

void ClosingSequence::stopRunningJob(const QString &why)
{
    const QString job = m_core.link().conversation().job();
    m_core.eventLog().addEventInfo(QStringLiteral("CLOSING: %1 ends first").arg(job));
    emit notice(QStringLiteral("Z7config: %1 ends first (%2)").arg(job, why));
    m_waiting = true;
    m_limit.start(jobEndLimitMs);
    m_core.link().requestJobStop(why);
}

void ClosingSequence::signalReceived(int signalNumber)
{
    if (++m_signals > 1) {
        emit notice(QStringLiteral("Z7config: %1 again; ending at once").arg(signalName(signalNumber)));
        emit endNow(128 + signalNumber);
        return;
    }
    emit notice(QStringLiteral("Z7config: %1 received; closing").arg(signalName(signalNumber)));
    m_core.eventLog().addEventInfo(QStringLiteral("CLOSING: %1 received").arg(signalName(signalNumber)));
    beginClosing();
    emit closeAgain();
}

bool ClosingSequence::commitSessionData(bool mayCancelLogout)
{
    m_saveSettings();
    if (!m_core.firmwareUpdate().isRunning())
        return false;
    if (mayCancelLogout) {
        m_core.eventLog().addEventError(QStringLiteral("LOGOUT: a firmware update is running; the session was asked to wait"));
        return true;
    }
    stopRunningJob(QStringLiteral("the desktop session ends"));
    return false;
}

} // namespace z7
