#pragma once

#include <QtGlobal>

namespace z7::test {

// How much more memory the program held at its highest point than when the
// probe was made: for tests that bound what outside input can make it hold.
// The baseline and the highest point are taken the same way, in this process.
//
// Ordinarily that is the resident set: its high-water mark (reset when the
// probe is made) over the resident size at that moment.
//
// Under AddressSanitizer the resident set also holds the sanitizer's own
// memory: a redzone around every block and the quarantine that keeps freed
// blocks back (up to 256 MiB) to catch a use after free. That grows with the
// bytes the program went through, not with what it holds (a flood the
// program rightly drops added 45 MiB). There the probe counts the bytes of
// the blocks the program holds, through the sanitizer allocator's hooks, and
// keeps their highest total; the same bound applies.
class MemoryGrowth
{
public:
    MemoryGrowth();
    qint64 peak() const;

    // What is measured, for a test's record.
    static const char *measure();

private:
    qint64 m_baseline = 0;
};

} // namespace z7::test
