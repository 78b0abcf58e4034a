// "read parameters" of the simulated KR-330 over TCP on 127.0.0.1: all 99
// parameters from the start of the batch to its end (the identification
// before it is not counted). The tick model is two 10 ms ticks per command.
#include "params/parameterexchange.h"
#include "support/exchangefixture.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

void BM_ReadParametersKr330(benchmark::State &state)
{
    z7::test::ExchangeFixture f;
    z7::BusyLock &busy = f.busy;
    z7::ParameterExchange &exchange = f.exchange;
    z7::ParameterTable &table = f.table;

    double totalMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        const auto done = QObject::connect(&busy, &z7::BusyLock::lockChanged, &loop, [&loop](bool locked) {
            if (!locked)
                loop.quit();
        });
        // The batch starts after the identification: the clock starts with it.
        QElapsedTimer clock;
        const auto started = QObject::connect(&f.progress, &z7::JobProgress::shownChanged, &loop, [&clock](bool shown) {
            if (shown)
                clock.start();
        });
        exchange.readParameters();
        loop.exec();
        QObject::disconnect(started);
        totalMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        QObject::disconnect(done);
        if (table.rowCount() != 99)
            state.SkipWithError("the read did not give 99 rows");
    }
    const double perRead = totalMs / static_cast<double>(state.iterations());
    const double model = 99 * 2.0 * z7::CommandListEngine::tickMs;
    state.counters["read_ms"] = perRead;
    state.counters["model_ms"] = model;
    state.counters["ratio_to_model"] = perRead / model;
}

} // namespace

BENCHMARK(BM_ReadParametersKr330)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
