#pragma once

#include "modemsim/modemsimulator.h"
#include "support/simlink.h"
#include "support/simonclock.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace z7::test {

// Conditions of a real line that the program must survive: the modem's
// latency (with jitter), answers in pieces as a USB adapter delivers them,
// status lines while idle, all at 115200 baud on either side.
struct RealLine
{
    const char *name;
    sim::SimLine line;
};

inline const RealLine realLines[] = {
    {"Latency30", {.latencyMs = 30}},
    {"Latency60", {.latencyMs = 60, .jitterMs = 10}},
    {"Pieces", {.latencyMs = 5, .chunkBytes = 8, .chunkPauseMs = 4}},
    {"Chatter", {.chatterIntervalMs = 40}},
    {"Everything", {.latencyMs = 30, .jitterMs = 10, .chunkBytes = 16, .chunkPauseMs = 2, .chatterIntervalMs = 100}},
};

inline void putOnRealLine(sim::ModemSimulator &simulator, const sim::SimLine &line)
{
    simulator.setSerialBaud(sim::ModemSimulator::serialLineBaud);
    simulator.setTelnetBaud(sim::ModemSimulator::serialLineBaud);
    simulator.modem().setLine(line);
}

inline void putOnRealLine(SimLink &sim, const sim::SimLine &line)
{
    putOnRealLine(sim.simulator, line);
}

// The same line with the modem on the hand-driven clock: its wire paced
// whichever link it stands for.
inline void putOnRealLine(SimOnClock &side, const sim::SimLine &line)
{
    side.baud = sim::ModemSimulator::serialLineBaud;
    side.modem.setLine(line);
}

inline void putOnRealLine(ClockSimLink &sim, const sim::SimLine &line)
{
    putOnRealLine(sim.side, line);
}

// One link on one kind of line.
struct RealLineCase
{
    LinkKind link;
    RealLine realLine;

    std::string name() const { return std::string(linkName(link)) + "_" + realLine.name; }
};

inline void PrintTo(const RealLineCase &c, std::ostream *out)
{
    *out << c.name();
}

// Every line on both links, for INSTANTIATE_TEST_SUITE_P.
inline std::vector<RealLineCase> realLineCases()
{
    std::vector<RealLineCase> cases;
    for (LinkKind link : {LinkKind::Lan, LinkKind::Serial}) {
        for (const RealLine &realLine : realLines)
            cases.push_back({link, realLine});
    }
    return cases;
}

// The line named `name` on both links: the cases kept in real time where
// the modem's timing otherwise runs on the hand-driven clock.
inline std::vector<RealLineCase> realLineCasesNamed(std::string_view name)
{
    std::vector<RealLineCase> cases;
    for (const RealLineCase &c : realLineCases()) {
        if (c.realLine.name == name)
            cases.push_back(c);
    }
    return cases;
}

inline std::string realLineCaseName(const ::testing::TestParamInfo<RealLineCase> &info)
{
    return info.param.name();
}

} // namespace z7::test
