#pragma once

#include "modem/modem.h"
#include "support/testutil.h"

#include <optional>

namespace z7::test {

// Runs the gate as a job of its own and waits (serving events) for how it
// ended: true when a known modem answered; nullopt when another job held the
// modem or it did not end in time.
inline std::optional<bool> detectModem(Modem &modem, int timeoutMs = 15000)
{
    std::optional<JobResult> result;
    const QMetaObject::Connection ended =
        QObject::connect(&modem.gate(), &GateJob::finished, [&result](const JobResult &r) { result = r; });
    modem.gate().check(QStringLiteral("TEST GATE"));
    waitFor([&result] { return result.has_value(); }, timeoutMs);
    QObject::disconnect(ended);
    if (!result || result->cause == JobCause::Busy)
        return std::nullopt;
    return result->isDone();
}

// The same, waiting as `sim` does: in real time (SimModemOnSocket) or on the
// hand-driven clock (SimModemOnClock).
template <class Sim>
std::optional<bool> detectModem(Modem &modem, Sim &sim, typename Sim::Ms limit = typename Sim::Ms{15000})
{
    std::optional<JobResult> result;
    const QMetaObject::Connection ended =
        QObject::connect(&modem.gate(), &GateJob::finished, [&result](const JobResult &r) { result = r; });
    modem.gate().check(QStringLiteral("TEST GATE"));
    sim.runUntil([&result] { return result.has_value(); }, limit);
    QObject::disconnect(ended);
    if (!result || result->cause == JobCause::Busy)
        return std::nullopt;
    return result->isDone();
}

} // namespace z7::test
