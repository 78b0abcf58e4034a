#pragma once

#include "modemcmd/identification.h"
#include "support/testutil.h"

#include <optional>

namespace z7::test {

// Runs the gate as a job of its own and waits (serving events) for its
// answer; nullopt when it was refused or did not answer in time.
inline std::optional<bool> detectModem(ModemIdentifier &identifier, int timeoutMs = 15000)
{
    std::optional<bool> detected;
    if (!identifier.checkModem(QStringLiteral("TEST GATE"), [&detected](bool yes) { detected = yes; }))
        return std::nullopt;
    waitFor([&detected] { return detected.has_value(); }, timeoutMs);
    return detected;
}

// The same, waiting as `sim` does: in real time (SimLink) or on the
// hand-driven clock (ClockSimLink).
template <class Sim>
std::optional<bool> detectModem(ModemIdentifier &identifier, Sim &sim, int timeoutMs = 15000)
{
    std::optional<bool> detected;
    if (!identifier.checkModem(QStringLiteral("TEST GATE"), [&detected](bool yes) { detected = yes; }))
        return std::nullopt;
    sim.runUntil([&detected] { return detected.has_value(); }, timeoutMs);
    return detected;
}

} // namespace z7::test
