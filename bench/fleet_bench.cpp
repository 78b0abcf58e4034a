// "fleet read" of 8 simulated KR-330s over TCP on 127.0.0.1, each answering
// 30 ms after a command, beside a "read" of one of them: the modems are read
// side by side, so the fleet should take well under 1.5 times the single
// read (the whole command each time: connect, identify, read, write the
// result, close).
#include "cli/cliapp.h"
#include "modemsim/modemsimulator.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int fleetSize = 8;

struct Modems
{
    Modems()
    {
        for (int i = 0; i < fleetSize; ++i) {
            auto simulator = std::make_unique<z7::sim::ModemSimulator>();
            simulator->startTelnet();
            simulator->modem().setLine({.latencyMs = 30});
            simulators.push_back(std::move(simulator));
        }
    }
    std::vector<std::unique_ptr<z7::sim::ModemSimulator>> simulators;
};

Modems &modems()
{
    static Modems instance;
    return instance;
}

// Runs z7cli in this process; milliseconds, or -1 when it did not end with 0.
double runCli(QStringList arguments)
{
    QTemporaryDir appDir;
    QBuffer out;
    QBuffer err;
    out.open(QIODevice::ReadWrite);
    err.open(QIODevice::ReadWrite);
    arguments << QStringLiteral("--app-dir") << appDir.path() << QStringLiteral("--quiet");
    z7::cli::CliApp app(arguments, {out, err, {}, 0, QString(), QString(), {}});
    QEventLoop loop;
    int code = -1;
    QObject::connect(&app, &z7::cli::CliApp::finished, &loop, [&](int exitCode) {
        code = exitCode;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    app.start();
    loop.exec();
    return code == 0 ? static_cast<double>(clock.nsecsElapsed()) / 1e6 : -1;
}

double singleReadMs = 0;

void BM_ReadOneModem(benchmark::State &state)
{
    double total = 0;
    for (auto _ : state) {
        const double ms = runCli({QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                                  QString::number(modems().simulators.front()->telnetPort()), QStringLiteral("read")});
        if (ms < 0)
            state.SkipWithError("the read failed");
        total += ms;
    }
    singleReadMs = total / static_cast<double>(state.iterations());
    state.counters["read_ms"] = singleReadMs;
}

void BM_FleetReadEightModems(benchmark::State &state)
{
    QTemporaryDir dir;
    QString list;
    for (int i = 0; i < fleetSize; ++i)
        list += QStringLiteral("127.0.0.1:%1 m%2\n").arg(modems().simulators[static_cast<size_t>(i)]->telnetPort()).arg(i);
    QFile file(dir.filePath(QStringLiteral("fleet.txt")));
    file.open(QIODevice::WriteOnly);
    file.write(list.toUtf8());
    file.close();
    double total = 0;
    for (auto _ : state) {
        const double ms = runCli({QStringLiteral("fleet"), file.fileName(), QStringLiteral("read"), QStringLiteral("--jobs"),
                                  QString::number(fleetSize), QStringLiteral("--out-dir"), dir.path()});
        if (ms < 0)
            state.SkipWithError("the fleet read failed");
        total += ms;
    }
    const double fleetMs = total / static_cast<double>(state.iterations());
    state.counters["fleet_ms"] = fleetMs;
    if (singleReadMs > 0)
        state.counters["ratio_to_single_read"] = fleetMs / singleReadMs;
}

} // namespace

BENCHMARK(BM_ReadOneModem)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FleetReadEightModems)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
