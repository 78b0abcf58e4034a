/*
 * Drives a serial device through termios, ioctl and poll, and supplies the sysfs port list as the
 * system's port source. open() claims the device, configure() sets line parameters and modem
 * lines, and write() sends what fits and leaves the rest to a socket notifier that calls
 * flushPending(). A reader thread blocks in waitForEvent() until the device or the wake pipe has
 * something to report. The descriptor is shared with that thread without a lock, so the reader
 * must be out of waitForEvent() before open() or close() changes it.
 */
#include "link/serialposix.h"

#include "link/sysfsports.h"

#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace z7 {

std::unique_ptr<SerialBackend> createSerialBackend()
{
    return std::make_unique<PosixSerialBackend>();
}

std::unique_ptr<SerialPortSource> createSerialPortSource()
{
    return std::make_unique<SysfsPortSource>();
}

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a device cannot be opened; a refusal says what the user lacks.
QString openError(int error)
{
    if (error == EACCES)
        return systemError(error) + QStringLiteral(" (") + dialoutHint + u')';
    return systemError(error);
}

// Maps a rate in baud to the termios constant, since the constants need not equal the number. B0
// serves as the mark for an unknown rate; termiosFor() must not apply it, because as an output
// speed it means hanging up the line.
speed_t speedFor(quint32 baud)
{
    switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 500000: return B500000;
    case 576000: return B576000;
    case 921600: return B921600;
    case 1000000: return B1000000;
    case 1152000: return B1152000;
    case 1500000: return B1500000;
    case 2000000: return B2000000;
    case 3000000: return B3000000;
    case 4000000: return B4000000;
    default: return B0;
    }
}

tcflag_t dataBitsFlag(quint8 bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    // Any other count, not just 8, falls back to eight data bits.
    default: return CS8;
    }
}

// TIOCMBIS and TIOCMBIC change only the bits given in line, so setting DTR leaves RTS alone and
// the other way round.
void setModemLine(int fd, int line, bool on)
{
    ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

} // namespace

PosixSerialBackend::PosixSerialBackend()
{
    // Non-blocking at both ends: the drain loop in waitForEvent() must stop at an empty pipe, and
    // wake() must not hang on a full one.
    if (::pipe2(m_wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        m_wakePipe[0] = m_wakePipe[1] = -1;
}

PosixSerialBackend::~PosixSerialBackend()
{
    close();
    for (int fd : m_wakePipe) {
        if (fd >= 0)
            ::close(fd);
    }
}

QString PosixSerialBackend::devicePathFor(const QString &port)
{
    // Numbers start at 1 here but at 0 in the device names, so COM1 becomes /dev/ttyS0. COM0 or
    // COM01 does not match and is used as a path unchanged.
    static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = comName.match(port);
    if (match.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
    return port;
}

bool PosixSerialBackend::open(const QString &port)
{
    const QByteArray path = QFile::encodeName(devicePathFor(port));
    // O_NONBLOCK keeps the open from waiting for a carrier and lets later reads and writes return
    // at once. O_NOCTTY keeps the device from becoming the controlling terminal of the process.
    m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        m_error = openError(errno);
        return false;
    }
    // Not shared with other programs, as a serial port is on other systems.
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported as a busy device rather than as "try again". The text
        // is made before the descriptor is closed, because closing may change errno.
        m_error = systemError(errno == EWOULDBLOCK ? EBUSY : errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    ::ioctl(m_fd, TIOCEXCL);
    termios tio{};
    // Also turns away paths that open but are not terminals, such as a plain file.
    if (::tcgetattr(m_fd, &tio) != 0) {
        m_error = systemError(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // One trial read decides whether waitForEvent() samples the modem lines. With the last status
    // reset, the first sample only sets the baseline and raises no line event.
    m_statusSupported = readModemStatus().has_value();
    m_lastStatus.reset();
    return true;
}

termios termiosFor(const termios &current, const LineSettings &settings)
{
    // Starting from the current settings keeps what is not set here, such as the speed when the
    // rate is unknown. The raw mode must come first, because it also selects eight data bits and
    // no parity, which the lines below replace.
    termios tio = current;
    ::cfmakeraw(&tio);
    // The old bits have to go before new ones are OR-ed in: the data size is a field of several
    // bits, and CS7 added to a leftover CS8 would still read as CS8.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CLOCAL | CREAD | dataBitsFlag(settings.dataBits);
    switch (settings.parity) {
    case TParity::ptNONE: break;
    case TParity::ptODD: tio.c_cflag |= PARENB | PARODD; break;
    case TParity::ptEVEN: tio.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is constant, and PARODD selects its value: set for mark (1),
    // clear for space (0).
    case TParity::ptMARK: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TParity::ptSPACE: tio.c_cflag |= PARENB | CMSPAR; break;
    }
    if (settings.stopBits != TStopBit::sbONE)
        tio.c_cflag |= CSTOPB;   // with 5 data bits the line uses one and a half
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    switch (settings.handshake) {
    case THandshakeMode::hmOFF:
        break;
    case THandshakeMode::hmSOFT:
        tio.c_iflag |= IXON | IXOFF;
        // The usual XON and XOFF characters, set explicitly because the current settings may hold
        // others.
        tio.c_cc[VSTART] = 0x11;
        tio.c_cc[VSTOP] = 0x13;
        break;
    case THandshakeMode::hmHARD:
        tio.c_cflag |= CRTSCTS;
        break;
    }
    // With both at zero a read returns at once with whatever is there, even if that is nothing.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = speedFor(settings.baud);
    if (speed != B0) {   // a rate the system does not know keeps the current one
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
    }
    return tio;
}

ModemLines modemLinesFor(THandshakeMode mode)
{
    switch (mode) {
    case THandshakeMode::hmOFF:
        return {true, true};
    case THandshakeMode::hmSOFT:
        return {true, false};
    case THandshakeMode::hmHARD:
        break;
    }
    // RTS is left untouched here because under CRTSCTS the driver operates it for flow control.
    return {true, std::nullopt};
}

void PosixSerialBackend::configure(const LineSettings &settings)
{
    termios current{};
    if (m_fd < 0 || ::tcgetattr(m_fd, &current) != 0)
        return;
    const termios wanted = termiosFor(current, settings);
    ::tcsetattr(m_fd, TCSANOW, &wanted);   // a refused setting is not reported
    // The lines are set after the handshake mode, even when the settings themselves were refused.
    const ModemLines lines = modemLinesFor(settings.handshake);
    setDtr(lines.dtr);
    if (lines.rts)
        setRts(*lines.rts);
}

void PosixSerialBackend::clear()
{
    if (m_fd < 0)
        return;
    ::tcflush(m_fd, TCIOFLUSH);
    // Bytes still waiting here would otherwise be sent by flushPending() after the queues were
    // emptied.
    m_pending.clear();
    setDtr(false);
    setRts(false);
}

void PosixSerialBackend::close()
{
    // The notifier watches the descriptor, so it has to go before the descriptor is closed and its
    // number can be used again.
    m_writeNotifier.reset();
    m_pending.clear();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

qint64 PosixSerialBackend::write(const QByteArray &bytes)
{
    if (m_fd < 0)
        return 0;
    if (!m_pending.isEmpty()) {
        m_pending += bytes;   // keep the order behind what still waits
        return 0;
    }
    const ssize_t written = ::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
    // A failed write counts as nothing written, so all the bytes are queued and flushPending()
    // deals with the error when it tries again.
    const qint64 count = written > 0 ? written : 0;
    if (count < bytes.size()) {
        // If the device takes 4 of 10 bytes, 6 wait here and the result is 4. The later sending of
        // those 6 is not reported to the caller.
        m_pending = bytes.mid(count);
        if (!m_writeNotifier) {
            m_writeNotifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Write);
            QObject::connect(m_writeNotifier.get(), &QSocketNotifier::activated, [this] { flushPending(); });
        }
        m_writeNotifier->setEnabled(true);
    }
    return count;
}

void PosixSerialBackend::flushPending()
{
    // Reached, for example, when clear() emptied the queue while the notifier was still on.
    if (m_fd < 0 || m_pending.isEmpty()) {
        if (m_writeNotifier)
            m_writeNotifier->setEnabled(false);
        return;
    }
    const ssize_t written = ::write(m_fd, m_pending.constData(), static_cast<size_t>(m_pending.size()));
    if (written > 0)
        m_pending.remove(0, written);
    else if (errno != EAGAIN && errno != EINTR)
        m_pending.clear();   // write errors are not reported to the owner
    // Left on, the notifier would keep firing as long as the device can take bytes.
    if (m_pending.isEmpty())
        m_writeNotifier->setEnabled(false);
}

qint64 PosixSerialBackend::bytesAvailable() const
{
    int count = 0;
    if (m_fd < 0 || ::ioctl(m_fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

// Meant to be called once data has been announced, because a first read that returns 0 is taken as
// a lost device. A 0 after some data only ends the loop. If an error follows data, the data is
// still returned and the loss is left to a later call.
std::optional<QByteArray> PosixSerialBackend::readAll()
{
    QByteArray data;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            data.append(buffer, n);
            continue;
        }
        // Nothing more for now; with no data so far this gives an empty array, not nullopt.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            break;
        if (n < 0 || data.isEmpty()) {
            // Readable but nothing to read, or an error: the device is gone.
            m_error = n < 0 ? systemError(errno) : QStringLiteral("The device was removed");
            if (data.isEmpty())
                return std::nullopt;
        }
        break;
    }
    return data;
}

void PosixSerialBackend::setDtr(bool on)
{
    if (m_fd >= 0)
        setModemLine(m_fd, TIOCM_DTR, on);
}

void PosixSerialBackend::setRts(bool on)
{
    if (m_fd >= 0)
        setModemLine(m_fd, TIOCM_RTS, on);
}

// Translates the system's line bits into ModemStatus bits. No value means that no device is open
// or that it does not report its lines, which differs from a status of 0 with all lines off.
std::optional<quint32> PosixSerialBackend::readModemStatus() const
{
    int lines = 0;
    if (m_fd < 0 || ::ioctl(m_fd, TIOCMGET, &lines) != 0)
        return std::nullopt;
    quint32 status = 0;
    if (lines & TIOCM_CTS)
        status |= ModemStatus::cts;
    if (lines & TIOCM_DSR)
        status |= ModemStatus::dsr;
    if (lines & TIOCM_RNG)
        status |= ModemStatus::ring;
    if (lines & TIOCM_CAR)
        status |= ModemStatus::rlsd;
    return status;
}

bool PosixSerialBackend::lineState(quint32 modemStatusBit) const
{
    // A status that cannot be read counts as the line being off.
    return readModemStatus().value_or(0) & modemStatusBit;
}

WaitResult PosixSerialBackend::waitForEvent()
{
    // Where the device reports its modem lines they are sampled every 50 ms;
    // otherwise the wait is for data only.
    const int timeout = m_statusSupported ? 50 : -1;
    for (;;) {
        pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return {WaitResult::Kind::DeviceLost, 0, 0, systemError(errno)};
        // The pipe is looked at before the device, so a wake-up wins over data that arrived with
        // it; that data stays queued for the next wait. Draining merges several wake-ups into one.
        if (fds[1].revents != 0) {
            char drain[16];
            while (::read(m_wakePipe[0], drain, sizeof drain) > 0) {
            }
            return {};
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return {WaitResult::Kind::DeviceLost, 0, 0, QStringLiteral("The device was removed")};
        WaitResult result{WaitResult::Kind::Events, 0, 0, {}};
        if (fds[0].revents & POLLIN)
            result.events |= SerialEvent::rxChar;
        if (m_statusSupported) {
            const std::optional<quint32> status = readModemStatus();
            if (status && m_lastStatus && *status != *m_lastStatus) {
                // Going from 0x10 (CTS) to 0x30 (CTS and DSR) leaves 0x20, so only the DSR event
                // is raised. An event tells that a line changed; modemStatus tells which way.
                const quint32 changed = *status ^ *m_lastStatus;
                if (changed & ModemStatus::cts)
                    result.events |= SerialEvent::cts;
                if (changed & ModemStatus::dsr)
                    result.events |= SerialEvent::dsr;
                if (changed & ModemStatus::rlsd)
                    result.events |= SerialEvent::rlsd;
                if (changed & ModemStatus::ring)
                    result.events |= SerialEvent::ring;
            }
            // A failed sample keeps the old baseline, so the next good one is compared with the
            // last known state.
            if (status)
                m_lastStatus = status;
            result.modemStatus = status.value_or(0);
        }
        // A timeout without any change reports nothing and goes back to waiting.
        if (result.events != 0)
            return result;
    }
}

void PosixSerialBackend::wake()
{
    // The byte stays in the pipe until it is read, so a call made before waitForEvent() starts
    // still ends that wait.
    if (m_wakePipe[1] < 0)
        return;
    const char byte = 1;
    const ssize_t written = ::write(m_wakePipe[1], &byte, 1);
    Q_UNUSED(written);   // a full pipe already holds a wake-up
}

} // namespace z7
