#include "core/consoleinput.h"

#include <io.h>
#include <windows.h>

#include <mutex>

namespace z7 {

namespace {
// What the reader thread and the object share: the thread may outlive the
// object while it is blocked in a read.
struct Shared
{
    std::mutex lock;
    ConsoleInput *owner = nullptr;
    HANDLE input = INVALID_HANDLE_VALUE;
};

DWORD WINAPI readInput(void *parameter)
{
    const std::shared_ptr<Shared> shared(*static_cast<std::shared_ptr<Shared> *>(parameter));
    delete static_cast<std::shared_ptr<Shared> *>(parameter);
    char buffer[4096];
    for (;;) {
        DWORD count = 0;
        const bool ok = ReadFile(shared->input, buffer, sizeof buffer, &count, nullptr);
        const std::lock_guard guard(shared->lock);
        ConsoleInput *owner = shared->owner;
        if (!owner)
            return 0;
        if (!ok || count == 0) {
            QMetaObject::invokeMethod(owner, &ConsoleInput::ended, Qt::QueuedConnection);
            return 0;
        }
        const QByteArray bytes(buffer, static_cast<qsizetype>(count));
        // Posted while the lock keeps the object alive; a destroyed object takes the call with it.
        QMetaObject::invokeMethod(owner, [owner, bytes] { emit owner->received(bytes); }, Qt::QueuedConnection);
    }
}
} // namespace

struct ConsoleInput::Platform
{
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    HANDLE thread = nullptr;
    DWORD savedMode = 0;
    bool raw = false;
};

ConsoleInput::ConsoleInput(int fd, QObject *parent)
    : QObject(parent)
    , m_platform(std::make_unique<Platform>())
{
    m_platform->shared->input = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

ConsoleInput::~ConsoleInput()
{
    stop();
    restoreMode();
}

void ConsoleInput::enterRawMode()
{
    DWORD mode = 0;
    if (m_platform->raw || !GetConsoleMode(m_platform->shared->input, &mode))
        return;   // not a console
    m_platform->savedMode = mode;
    m_platform->raw = true;
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT);
    SetConsoleMode(m_platform->shared->input, mode | ENABLE_VIRTUAL_TERMINAL_INPUT);
}

void ConsoleInput::restoreMode()
{
    if (m_platform->raw)
        SetConsoleMode(m_platform->shared->input, m_platform->savedMode);
    m_platform->raw = false;
}

void ConsoleInput::start()
{
    if (m_platform->thread || m_platform->shared->input == INVALID_HANDLE_VALUE)
        return;
    {
        const std::lock_guard guard(m_platform->shared->lock);
        m_platform->shared->owner = this;
    }
    auto *parameter = new std::shared_ptr<Shared>(m_platform->shared);
    m_platform->thread = CreateThread(nullptr, 0, readInput, parameter, 0, nullptr);
    if (!m_platform->thread)
        delete parameter;
}

void ConsoleInput::stop()
{
    {
        const std::lock_guard guard(m_platform->shared->lock);
        m_platform->shared->owner = nullptr;
    }
    if (!m_platform->thread)
        return;
    // A thread blocked in a read of a console or a pipe is asked to give up;
    // one that does not keeps only the shared state alive.
    CancelSynchronousIo(m_platform->thread);
    WaitForSingleObject(m_platform->thread, 100);
    CloseHandle(m_platform->thread);
    m_platform->thread = nullptr;
}

} // namespace z7
