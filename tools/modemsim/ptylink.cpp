/*
 * Carries bytes between a session and the master end of a pseudo-terminal, at a baud rate if one
 * is set. Outgoing bytes pass through the paced queue into m_pending, and from there to the
 * terminal as far as it accepts them. Incoming bytes are read only up to the pacer's allowance,
 * with the read notifier and a timer taking turns to wake the reader.
 */
#include "modemsim/ptylink.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace z7::sim {

namespace {
constexpr qsizetype maxPending = 1 << 20;   // nobody reads: drop rather than grow
constexpr int sliceMs = 4;                  // a paced reader wakes up about this often
} // namespace

PtyLink::PtyLink(QObject *parent)
    : QObject(parent)
    , m_out([this](const QByteArray &bytes) { writeMaster(bytes); })
{
    char name[256] = {};
    // Raw mode keeps the terminal from echoing bytes, translating line ends or waiting for whole
    // lines.
    termios raw{};
    ::cfmakeraw(&raw);
    if (::openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_path = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &PtyLink::readMaster);
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    // Enabled only while bytes wait: a terminal with room is writable all the time, and the
    // notifier would fire without pause.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &PtyLink::flush);
    m_inTimer.setSingleShot(true);
    m_inTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_inTimer, &QTimer::timeout, this, [this] {
        if (m_readNotifier)
            m_readNotifier->setEnabled(true);
        readMaster();
    });
}

PtyLink::~PtyLink()
{
    unplug();
}

void PtyLink::setBaud(int baud)
{
    m_out.setBaud(baud);
    m_in.setBaud(baud);
    m_inStreaming = false;
}

void PtyLink::unplug()
{
    m_inTimer.stop();
    m_out.clear();
    m_pending.clear();
    // The notifiers must go before their descriptor is closed. Resetting both descriptors to -1
    // makes a second call harmless, as when the destructor follows an explicit unplug.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    for (int *fd : {&m_master, &m_slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void PtyLink::readMaster()
{
    if (m_master < 0)
        return;
    qint64 allowance = std::numeric_limits<qint64>::max();
    if (m_in.isPaced()) {
        // After an idle spell the allowance starts near 0, so the first wake-up usually reads
        // nothing and arms the timer: at 115200 baud for 46 bytes, about 4 ms.
        if (!m_inStreaming)
            m_in.begin();
        allowance = m_in.allowance();
    }
    char buffer[4096];
    QByteArray data;
    bool drained = false;
    while (allowance > 0) {
        const ssize_t n = ::read(m_master, buffer, static_cast<size_t>(std::min<qint64>(allowance, sizeof buffer)));
        if (n <= 0) {
            drained = true;
            break;
        }
        data.append(buffer, n);
        allowance -= n;
    }
    if (m_in.isPaced()) {
        m_in.take(data.size());
        // More may wait in the terminal: read it when the line has carried it.
        m_inStreaming = !drained;
        // Off while bytes wait, or the unread data would wake the reader again at once.
        if (m_readNotifier)
            m_readNotifier->setEnabled(drained);
        if (!drained)
            m_inTimer.start(m_in.msUntil(m_in.bytesIn(sliceMs)));
    }
    // Emitted last, when the pacing state is settled, because a receiver may answer through send()
    // right away.
    if (!data.isEmpty())
        emit received(data);
}

void PtyLink::send(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    m_out.push(bytes);
    emit sent(bytes);
}

void PtyLink::writeMaster(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    // Drops the older backlog and keeps the new bytes.
    if (m_pending.size() + bytes.size() > maxPending)
        m_pending.clear();
    m_pending += bytes;
    flush();
}

void PtyLink::flush()
{
    while (!m_pending.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_pending.constData(), static_cast<size_t>(m_pending.size()));
        // The terminal is full or failed; the rest stays for the write notifier.
        if (n <= 0)
            break;
        m_pending.remove(0, n);
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_pending.isEmpty());
}

} // namespace z7::sim
