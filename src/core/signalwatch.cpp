#include "core/signalwatch.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace z7 {

namespace {
// Where the handler writes; -1 while no watch lives. A lock-free atomic is
// safe to read in a signal handler.
std::atomic<int> signalPipe{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void writeSignalToPipe(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = signalPipe.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe drops the byte: the signals before it are still there.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

SignalWatch::SignalWatch(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    m_outerWriteFd = signalPipe.exchange(m_writeFd);

    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalWatch::readPipe);

    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_active = true;
    for (int signalNumber : signalNumbers) {
        Previous previous{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &previous.action) != 0) {
            m_active = false;
            continue;
        }
        m_previous.append(previous);
    }
}

SignalWatch::~SignalWatch()
{
    for (auto it = m_previous.crbegin(); it != m_previous.crend(); ++it)
        ::sigaction(it->signalNumber, &it->action, nullptr);
    if (m_writeFd >= 0) {
        // Only the newest watch hands the pipe back; one destroyed out of
        // order leaves the newer one in place.
        int expected = m_writeFd;
        signalPipe.compare_exchange_strong(expected, m_outerWriteFd);
        ::close(m_writeFd);
    }
    delete m_notifier;
    if (m_readFd >= 0)
        ::close(m_readFd);
}

void SignalWatch::readPipe()
{
    // A receiver may destroy the watch.
    const QPointer<SignalWatch> alive(this);
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(m_readFd, bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count && alive; ++i)
            emit caught(bytes[i]);
        if (!alive)
            return;
    }
}

} // namespace z7
