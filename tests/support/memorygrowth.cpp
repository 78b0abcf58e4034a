#include "support/memorygrowth.h"

#include <QFile>
#include <QRegularExpression>

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define Z7_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define Z7_ADDRESS_SANITIZER 1
#endif
#endif

namespace z7::test {

#ifdef Z7_ADDRESS_SANITIZER

// The sanitizer runtime's allocator interface (g++ ships no header for it).
extern "C" {
std::size_t __sanitizer_get_allocated_size(const volatile void *block);
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void *, std::size_t),
                                              void (*onFree)(const volatile void *));
}

namespace {

// Bytes allocated minus bytes freed since the hooks went in, on any thread.
std::atomic<qint64> held{0};
std::atomic<qint64> highest{0};

void onMalloc(const volatile void *, std::size_t size)
{
    const qint64 now = held.fetch_add(static_cast<qint64>(size), std::memory_order_relaxed)
                       + static_cast<qint64>(size);
    qint64 top = highest.load(std::memory_order_relaxed);
    while (now > top && !highest.compare_exchange_weak(top, now, std::memory_order_relaxed)) {
    }
}

// Called while the block is still allocated, so its size is known.
void onFree(const volatile void *block)
{
    held.fetch_sub(static_cast<qint64>(__sanitizer_get_allocated_size(block)), std::memory_order_relaxed);
}

} // namespace

MemoryGrowth::MemoryGrowth()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    if (!installed)
        qFatal("MemoryGrowth: the sanitizer took no allocation hooks; nothing would be counted");
    m_baseline = held.load();
    highest.store(m_baseline);
}

qint64 MemoryGrowth::peak() const
{
    return highest.load() - m_baseline;
}

const char *MemoryGrowth::measure()
{
    return "heap blocks held (AddressSanitizer's count)";
}

#else

namespace {

// A size line of /proc/self/status ("VmRSS:  123456 kB") in bytes.
qint64 statusBytes(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    const QString status = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    const QRegularExpression line(QStringLiteral("^%1:\\s+(\\d+) kB$").arg(QLatin1String(field)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(status);
    if (!match.hasMatch())
        qFatal("MemoryGrowth: /proc/self/status gives no %s", field);
    return match.captured(1).toLongLong() * 1024;
}

} // namespace

MemoryGrowth::MemoryGrowth()
{
    // "5" resets the high-water mark to the resident size; should that fail,
    // an earlier high point only makes the growth look larger.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
    m_baseline = statusBytes("VmRSS");
}

qint64 MemoryGrowth::peak() const
{
    return statusBytes("VmHWM") - m_baseline;
}

const char *MemoryGrowth::measure()
{
    return "resident set";
}

#endif

} // namespace z7::test
