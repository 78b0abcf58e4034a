#pragma once

#include "modemsim/modemsimulator.h"
#include "support/simmodemonsocket.h"
#include "support/simmodemonclock.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace z7::test {

// Simulated line conditions, as a real line has them, that the program must
// survive: the modem's latency (with jitter), answers in pieces as a USB
// adapter delivers them, status lines while idle, all at 115200 baud on
// either side.
struct LineConditions
{
    const char *name;
    sim::SimLine line;
};

inline const LineConditions lineConditions[] = {
    {"Latency30", {.latencyMs = 30}},
    {"Latency60", {.latencyMs = 60, .jitterMs = 10}},
    {"Pieces", {.latencyMs = 5, .chunkBytes = 8, .chunkPauseMs = 4}},
    {"Chatter", {.chatterIntervalMs = 40}},
    {"Everything", {.latencyMs = 30, .jitterMs = 10, .chunkBytes = 16, .chunkPauseMs = 2, .chatterIntervalMs = 100}},
};

inline void putOnSimulatedLine(sim::ModemSimulator &simulator, const sim::SimLine &line)
{
    simulator.setSerialBaud(sim::ModemSimulator::serialLineBaud);
    simulator.setTelnetBaud(sim::ModemSimulator::serialLineBaud);
    simulator.modem().setLine(line);
}

inline void putOnSimulatedLine(SimModemOnSocket &sim, const sim::SimLine &line)
{
    putOnSimulatedLine(sim.simulator, line);
}

// The same line with the modem on the hand-driven clock: its wire paced
// whichever link it stands for.
inline void putOnSimulatedLine(SimModemSideOnClock &side, const sim::SimLine &line)
{
    side.baud = sim::ModemSimulator::serialLineBaud;
    side.modem.setLine(line);
}

inline void putOnSimulatedLine(SimModemOnClock &sim, const sim::SimLine &line)
{
    putOnSimulatedLine(sim.side, line);
}

// One link on one kind of line.
struct SimulatedLineCase
{
    LinkKind link;
    LineConditions conditions;

    std::string name() const { return std::string(linkName(link)) + "_" + conditions.name; }
};

inline void PrintTo(const SimulatedLineCase &c, std::ostream *out)
{
    *out << c.name();
}

// Every line on both links, for INSTANTIATE_TEST_SUITE_P.
inline std::vector<SimulatedLineCase> simulatedLineCases()
{
    std::vector<SimulatedLineCase> cases;
    for (LinkKind link : {LinkKind::Lan, LinkKind::Serial}) {
        for (const LineConditions &conditions : lineConditions)
            cases.push_back({link, conditions});
    }
    return cases;
}

// The line named `name` on both links: the cases kept in real time where
// the modem's timing otherwise runs on the hand-driven clock.
inline std::vector<SimulatedLineCase> simulatedLineCasesNamed(std::string_view name)
{
    std::vector<SimulatedLineCase> cases;
    for (const SimulatedLineCase &c : simulatedLineCases()) {
        if (c.conditions.name == name)
            cases.push_back(c);
    }
    return cases;
}

inline std::string simulatedLineCaseName(const ::testing::TestParamInfo<SimulatedLineCase> &info)
{
    return info.param.name();
}

} // namespace z7::test
