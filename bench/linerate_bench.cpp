// The simulated modem's serial side at 115200 baud 8N1: bytes per second in
// each direction, against the 11,520 a real line carries.
#include "modemsim/linerate.h"

#include <benchmark/benchmark.h>

namespace {

// Measures the paced serial side in both directions and relates the mean rate to what the line can
// carry. Both benchmarks set the baud rate, start the pseudo-terminal, add up one measured rate
// per pass and hand the mean to report().
void report(benchmark::State &state, double perSecond, int baud)
{
    // 8N1 puts ten bits on the line for a byte (start, eight data, stop), so 9600 baud carries 960
    // bytes per second.
    const double line = baud / 10.0;
    state.counters["bytes_per_second"] = perSecond;
    state.counters["line_bytes_per_second"] = line;
    state.counters["ratio_to_line"] = perSecond / line;
}

void BM_SerialSideToProgram(benchmark::State &state)
{
    const int baud = static_cast<int>(state.range(0));
    z7::sim::ModemSimulator simulator;
    simulator.setSerialBaud(baud);
    simulator.startPty();
    double sum = 0;
    // 23,040 bytes at 115200 baud, 1,920 at 9600.
    for (auto _ : state)
        sum += z7::test::rateToProgram(simulator, baud / 10 * 2);   // two seconds of the line
    report(state, sum / static_cast<double>(state.iterations()), baud);
}

void BM_SerialSideFromProgram(benchmark::State &state)
{
    const int baud = static_cast<int>(state.range(0));
    z7::sim::ModemSimulator simulator;
    simulator.setSerialBaud(baud);
    simulator.startPty();
    double sum = 0;
    for (auto _ : state)
        sum += z7::test::rateFromProgram(simulator, baud / 10 * 2);
    report(state, sum / static_cast<double>(state.iterations()), baud);
}

} // namespace

BENCHMARK(BM_SerialSideToProgram)->Arg(115200)->Arg(9600)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SerialSideFromProgram)->Arg(115200)->Arg(9600)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
