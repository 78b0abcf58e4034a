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

struct SignalWatch::Platform
{
    struct Previous
    {
        int signalNumber;
        struct sigaction action;
    };
    QList<Previous> previous;
    int readFd = -1;
    int writeFd = -1;
    int outerWriteFd = -1;   // the watch this one nests in
    QSocketNotifier *notifier = nullptr;

    void readPipe(SignalWatch *watch);
};

QList<int> SignalWatch::endingSignals()
{
    return {SIGINT, SIGTERM, SIGHUP};
}

QString SignalWatch::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: break;
    }
    return QStringLiteral("signal %1").arg(signalNumber);
}

SignalWatch::SignalWatch(const QList<int> &signalNumbers, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_platform->readFd = fds[0];
    m_platform->writeFd = fds[1];
    m_platform->outerWriteFd = signalPipe.exchange(m_platform->writeFd);

    m_platform->notifier = new QSocketNotifier(m_platform->readFd, QSocketNotifier::Read, this);
    connect(m_platform->notifier, &QSocketNotifier::activated, this, [this] { m_platform->readPipe(this); });

    struct sigaction action = {};
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    m_active = true;
    for (int signalNumber : signalNumbers) {
        Platform::Previous previous{signalNumber, {}};
        if (::sigaction(signalNumber, &action, &previous.action) != 0) {
            m_active = false;
            continue;
        }
        m_platform->previous.append(previous);
    }
}

SignalWatch::~SignalWatch()
{
    for (auto it = m_platform->previous.crbegin(); it != m_platform->previous.crend(); ++it)
        ::sigaction(it->signalNumber, &it->action, nullptr);
    if (m_platform->writeFd >= 0) {
        // Only the newest watch hands the pipe back; one destroyed out of
        // order leaves the newer one in place.
        int expected = m_platform->writeFd;
        signalPipe.compare_exchange_strong(expected, m_platform->outerWriteFd);
        ::close(m_platform->writeFd);
    }
    delete m_platform->notifier;
    if (m_platform->readFd >= 0)
        ::close(m_platform->readFd);
}

void SignalWatch::Platform::readPipe(SignalWatch *watch)
{
    // A receiver may destroy the watch.
    const QPointer<SignalWatch> alive(watch);
    const int fd = readFd;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t count = ::read(fd, bytes, sizeof bytes);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count && alive; ++i)
            emit watch->caught(bytes[i]);
        if (!alive)
            return;
    }
}

} // namespace z7
