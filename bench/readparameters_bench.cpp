// "read parameters" of the simulated KR-330 over TCP on 127.0.0.1, in two
// parts: the gate (the identification and the wait for the preamble's
// answers, up to the start of the batch) and the batch of all 99
// parameters. The argument is the modem's answer time per command line (0:
// it answers at once). The tick model is two 10 ms ticks per command on top
// of the modem's own time.
#include "params/parameterexchange.h"
#include "support/exchangefixture.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

void BM_ReadParametersKr330(benchmark::State &state)
{
    z7::test::ExchangeOnSocketFixture f;
    const auto answerTimeMs = static_cast<int>(state.range(0));
    f.sim.simulator.modem().setLine({.answerTimeMs = answerTimeMs});
    z7::BusyLock &busy = f.busy;
    z7::ParameterExchange &exchange = f.exchange;
    z7::ParameterTable &table = f.table;

    double gateMs = 0;
    double readMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        qint64 batchStartNs = -1;
        const auto started = QObject::connect(&f.engine, &z7::CommandListEngine::batchStarted, &loop,
                                              [&] { batchStartNs = clock.nsecsElapsed(); });
        const auto done = QObject::connect(&busy, &z7::BusyLock::lockChanged, &loop, [&loop](bool locked) {
            if (!locked)
                loop.quit();
        });
        clock.start();
        exchange.readParameters();   // identifies, then starts the batch
        loop.exec();
        const qint64 endNs = clock.nsecsElapsed();
        QObject::disconnect(started);
        QObject::disconnect(done);
        if (table.rowCount() != 99 || batchStartNs < 0) {
            state.SkipWithError("the read did not give 99 rows");
            break;
        }
        gateMs += static_cast<double>(batchStartNs) / 1e6;
        readMs += static_cast<double>(endNs - batchStartNs) / 1e6;
    }
    const auto iterations = static_cast<double>(state.iterations());
    const double model = 99 * (answerTimeMs + 2.0 * z7::CommandListEngine::tickMs);
    state.counters["gate_ms"] = gateMs / iterations;
    state.counters["read_ms"] = readMs / iterations;
    state.counters["model_ms"] = model;
    state.counters["ratio_to_model"] = readMs / iterations / model;
}

} // namespace

BENCHMARK(BM_ReadParametersKr330)->Arg(0)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
