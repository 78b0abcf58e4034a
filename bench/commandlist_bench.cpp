// A 99-command queue against the simulated KR-330 answering at once, over
// TCP on 127.0.0.1. The engine's tick model is two 10 ms ticks per command.
#include "core/progress.h"
#include "modemcmd/commandlist.h"
#include "params/description.h"
#include "support/simmodemonsocket.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

// Times whole runs of the command queue and sets the mean time per command beside the tick model.
// The command list and the session are made once; each pass hands them to the engine again and
// spins a local event loop until the engine's finish callback quits it.
void BM_CommandList99(benchmark::State &state)
{
    z7::test::SimModemOnSocket sim;
    sim.connect();
    z7::CommandListEngine &engine = sim.modem.engine();
    z7::ModemSession *session = sim.link.beginSession(QStringLiteral("BENCH"));

    QStringList commands;
    for (const QByteArray &command : z7::commandsForModem(z7::builtInDescriptionTable(), 8))
        commands.append(QString::fromLatin1(command));

    double totalMs = 0;
    for (auto _ : state) {
        QEventLoop loop;
        QElapsedTimer clock;
        clock.start();
        // The callback has to come once exec() is running: a quit() before that is forgotten and
        // the loop would not end.
        engine.start(*session, commands, nullptr, [&loop] { loop.quit(); });
        loop.exec();
        totalMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
    }
    const double perCommand = totalMs / static_cast<double>(state.iterations()) / static_cast<double>(commands.size());
    // With 10 ms ticks this is 20 ms, so 99 commands in 2,178 ms, 22 ms each, give a ratio of 1.1.
    const double model = 2.0 * z7::CommandListEngine::tickMs;
    state.counters["commands"] = static_cast<double>(commands.size());
    state.counters["ms_per_command"] = perCommand;
    state.counters["model_ms_per_command"] = model;
    state.counters["ratio_to_model"] = perCommand / model;
}

} // namespace

BENCHMARK(BM_CommandList99)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
