#pragma once

#include <QtGlobal>

namespace z7::test {

// How long a harness may move its time on: every harness's
// runUntil(condition, limit) moves its own time on - real time, or the
// hand-driven clock - until the condition holds, at most `limit` of that
// time, and says whether it held. The limit's type says which time it
// counts (a harness names its own as `Ms`), so a limit meant for the clock
// is never taken as real time, nor the other way round.

// Milliseconds of real time: the simulated modem over TCP or its pseudo-terminal.
struct RealMs
{
    constexpr explicit RealMs(qint64 ms)
        : count(ms)
    {
    }
    qint64 count;
};

// Milliseconds of the hand-driven clock: a scripted peer, or the simulated
// modem straight behind the link.
struct ClockMs
{
    constexpr explicit ClockMs(qint64 ms)
        : count(ms)
    {
    }
    qint64 count;
};

} // namespace z7::test
