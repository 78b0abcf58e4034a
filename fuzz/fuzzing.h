#pragma once

// What every fuzz target uses: a check that stops the run with the failed
// condition, the input taken apart from its front, the Qt application and a
// scratch folder of the process.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace z7::fuzz {

[[noreturn]] inline void failed(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// The input read from its front: a few bytes that steer the target, then
// what is left as the text under test.
class Input
{
public:
    Input(const std::uint8_t *data, std::size_t size)
        : m_bytes(QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)))
    {
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }
    // The next byte; 0 once the input is used up.
    quint8 byte() { return atEnd() ? 0 : static_cast<quint8>(m_bytes[m_at++]); }
    quint16 word() { return static_cast<quint16>(byte() | byte() << 8); }
    // The next `count` bytes, or fewer at the end.
    QByteArray bytes(qsizetype count)
    {
        const QByteArray taken = m_bytes.mid(m_at, count);
        m_at += taken.size();
        return taken;
    }
    QByteArray rest() { return bytes(m_bytes.size()); }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// The application object the targets need; it lives for the whole run.
template <typename Application>
void startApplication(int *argc, char ***argv)
{
    static int count = 1;
    static char *arguments[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz")), nullptr};
    static Application *application = new Application(count, arguments);
    (void)application;
}

// A folder of this process for the files a target writes; gone at its end.
inline QString scratchFolder()
{
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/z7fuzz-XXXXXX"));
    return dir.path() + u'/';
}

} // namespace z7::fuzz

#define Z7_CHECK(condition) ((condition) ? static_cast<void>(0) : ::z7::fuzz::failed(#condition, __FILE__, __LINE__))
