// The modem log download of a 256 KiB log from the simulated modem over its
// pseudo-terminal paced at 115200 baud 8N1 (11,520 bytes/s), from the block count
// to the save question. Reports the bytes per second beside the line rate.
#include "modemlog/logdownload.h"
#include "support/simmodemonsocket.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <benchmark/benchmark.h>

namespace {

void BM_LogDownloadPacedPty(benchmark::State &state)
{
    z7::test::SimModemOnSocket sim(z7::test::LinkKind::Serial);
    sim.simulator.modem().log = QByteArray(256 * 1024, 'L');
    z7::ModemLogDownload &job = sim.modem.logDownload();
    if (!sim.connect()) {
        state.SkipWithError("the serial side did not open");
        return;
    }
    double totalMs = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        QEventLoop loop;
        // From the first block asked for to the save question: every block is in.
        QElapsedTimer clock;
        QObject::connect(&job.progress(), &z7::JobProgress::maximumChanged, &loop, [&clock] { clock.start(); });
        sim.dialogs.onBox = [&](const z7::test::ScriptedDialogs::Box &box) {
            if (box.kind == QStringLiteral("confirm")) {
                bytes = (job.blocksMax() + 1) * z7::ModemLogDownload::blockSize;
                loop.quit();
            }
        };
        job.start();
        loop.exec();
        totalMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        while (job.isRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (bytes != 256 * 1024)
            state.SkipWithError("the log did not come whole");
    }
    const double seconds = totalMs / 1000.0 / static_cast<double>(state.iterations());
    const double lineRate = 11520.0;
    state.counters["bytes_per_s"] = static_cast<double>(bytes) / seconds;
    state.counters["line_bytes_per_s"] = lineRate;
    state.counters["share_of_line"] = static_cast<double>(bytes) / seconds / lineRate;
}

} // namespace

BENCHMARK(BM_LogDownloadPacedPty)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
