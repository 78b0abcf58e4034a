#include "core/signalwatch.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace z7 {

namespace {
struct WatchEntry
{
    SignalWatch *watch = nullptr;
    QList<int> signalNumbers;
};

// The living watches, newest last; the handler runs on a thread of the
// system's and reads them under the lock.
std::mutex watchesLock;
std::vector<WatchEntry *> watches;
// Set once the newest watch is gone: the program has been through its end path.
HANDLE endedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
// The system ends the process five seconds after a closed console, a logoff
// or a shutdown was signalled, or as soon as the handler returns.
constexpr DWORD endPathLimitMs = 4500;

int signalFor(DWORD controlType)
{
    switch (controlType) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return SIGINT;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return SIGTERM;
    default:
        return 0;
    }
}

BOOL WINAPI consoleControl(DWORD controlType)
{
    const int signalNumber = signalFor(controlType);
    {
        const std::lock_guard lock(watchesLock);
        if (signalNumber == 0 || watches.empty() || !watches.back()->signalNumbers.contains(signalNumber))
            return FALSE;   // the next handler's: in the end the system's, which ends the process
        SignalWatch *watch = watches.back()->watch;
        // A watch destroyed before the event loop gets to it takes the call with it.
        QMetaObject::invokeMethod(
            watch, [watch, signalNumber] { emit watch->caught(signalNumber); }, Qt::QueuedConnection);
    }
    if (signalNumber == SIGTERM && endedEvent)
        WaitForSingleObject(endedEvent, endPathLimitMs);
    return TRUE;
}
} // namespace

struct SignalWatch::Platform
{
    WatchEntry entry;
};

QList<int> SignalWatch::endingSignals()
{
    return {SIGINT, SIGTERM};
}

QString SignalWatch::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return QStringLiteral("Ctrl-C");
    case SIGTERM: return QStringLiteral("the end of the session");
    default: break;
    }
    return QStringLiteral("signal %1").arg(signalNumber);
}

SignalWatch::SignalWatch(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    m_platform->entry = {this, signalNumbers};
    const std::lock_guard lock(watchesLock);
    if (!SetConsoleCtrlHandler(consoleControl, TRUE))
        return;
    watches.push_back(&m_platform->entry);
    if (endedEvent)
        ResetEvent(endedEvent);
    m_active = true;
}

SignalWatch::~SignalWatch()
{
    if (!m_active)
        return;
    const std::lock_guard lock(watchesLock);
    std::erase(watches, &m_platform->entry);
    SetConsoleCtrlHandler(consoleControl, FALSE);
    if (watches.empty() && endedEvent)
        SetEvent(endedEvent);
}

} // namespace z7
