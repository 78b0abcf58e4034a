/*
 * Reads a file descriptor whenever the event loop reports it readable and passes the bytes on as
 * signals. The terminal settings saved on entering raw mode double as the mark that raw mode is
 * on.
 */
#include "core/consoleinput.h"

#include <QSocketNotifier>

#include <optional>

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace z7 {

struct ConsoleInput::Platform
{
    int fd = -1;
    std::optional<termios> saved;
    std::unique_ptr<QSocketNotifier> notifier;
};

ConsoleInput::ConsoleInput(int fd, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    m_platform->fd = fd;
}

ConsoleInput::~ConsoleInput()
{
    restoreMode();
}

void ConsoleInput::enterRawMode()
{
    termios settings{};
    // A second call must not save the raw settings over the original ones; tcgetattr fails for a
    // pipe, which is then left alone.
    if (m_platform->saved || ::tcgetattr(m_platform->fd, &settings) != 0)
        return;
    m_platform->saved = settings;
    ::cfmakeraw(&settings);
    ::tcsetattr(m_platform->fd, TCSAFLUSH, &settings);
}

void ConsoleInput::restoreMode()
{
    if (m_platform->saved)
        ::tcsetattr(m_platform->fd, TCSAFLUSH, &*m_platform->saved);
    m_platform->saved.reset();
}

void ConsoleInput::start()
{
    if (m_platform->notifier)
        return;
    m_platform->notifier = std::make_unique<QSocketNotifier>(m_platform->fd, QSocketNotifier::Read);
    connect(m_platform->notifier.get(), &QSocketNotifier::activated, this, [this] {
        char buffer[4096];
        const ssize_t count = ::read(m_platform->fd, buffer, sizeof buffer);
        // Nothing was read, but the input has not ended; the notifier reports again.
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count <= 0) {
            // A descriptor at its end stays readable, so an enabled notifier would emit ended()
            // over and over.
            m_platform->notifier->setEnabled(false);
            emit ended();
            return;
        }
        emit received(QByteArray(buffer, count));
    });
}

void ConsoleInput::stop()
{
    m_platform->notifier.reset();
}

} // namespace z7
