// "read parameters" of the simulated KR-330 over TCP on 127.0.0.1: all 99
// parameters from the start of the batch to its end (the identification
// before it is not counted). The tick model is two 10 ms ticks per command.
#include "app/busylock.h"
#include "app/eventlog.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "modemsim/modemsimulator.h"
#include "params/parameterexchange.h"
#include "params/parametertable.h"
#include "support/scripteddialogs.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

void BM_ReadParametersKr330(benchmark::State &state)
{
    z7::sim::ModemSimulator simulator;
    simulator.startTelnet();
    z7::EventLog log;
    z7::test::ScriptedDialogs dialogs;
    z7::ModemLink link(log, dialogs);
    link.setComLan(z7::clLan);
    link.setLanHost(QStringLiteral("127.0.0.1"));
    link.setLanPort(simulator.telnetPort());
    const QList<QByteArray> descriptions = z7::builtInDescriptionTable();
    const z7::DescriptionIndex index(descriptions);
    z7::BusyLock busy;
    z7::ModemIdentifier identifier(link, log, z7::defaultIdentificationMask);
    z7::CommandListEngine engine(link, log, dialogs);
    z7::ParameterTable table;
    z7::ParameterExchange exchange(table, index, descriptions, link, identifier, engine, busy, dialogs);

    double totalMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        const auto done = QObject::connect(&busy, &z7::BusyLock::lockChanged, &loop, [&loop](bool locked) {
            if (!locked)
                loop.quit();
        });
        exchange.readParameters();   // identifies, then starts the batch
        QElapsedTimer clock;
        clock.start();
        loop.exec();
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
