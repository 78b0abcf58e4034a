// "update firmware" with a 512 KiB image against the simulated modem: over
// its serial side (a pseudo-terminal paced at 115200 baud) and over TCP on
// 127.0.0.1, with 256-byte sectors (AT29C040A) and 64 KiB sectors
// (Am29F040). The update sends one sector per 25 ms tick at most, after the
// ACK of the one before, so the bound is min(line rate, sector / tick).
// N sectors take N + 1 ticks at least (the count's ACK, then one per
// sector), which caps the nine 64 KiB sectors over TCP at 90 % of the bound;
// and 512 KiB fill nine sectors of 65535 bytes with 65527 zero bytes, so
// the image's own bytes reach at most 8/9 of what the line carries.
#include "firmware/firmwareupdate.h"
#include "modemcmd/identification.h"
#include "modemcmd/identmask.h"
#include "support/simlink.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>

namespace {

using z7::test::LinkKind;

constexpr int imageSize = 512 * 1024;

QByteArray image()
{
    QByteArray bytes;
    for (int i = 0; i < imageSize; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    const QDate date(2030, 1, 1);   // newer than the flash: no question
    const auto word = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    bytes[14] = static_cast<char>(word & 0xFF);
    bytes[15] = static_cast<char>(word >> 8);
    return bytes;
}

// range(0): 0 the serial side, 1 TCP; range(1): the sector size.
void BM_FlashImage(benchmark::State &state)
{
    const LinkKind kind = state.range(0) == 0 ? LinkKind::Serial : LinkKind::Lan;
    const int sectorSize = static_cast<int>(state.range(1));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.kr3"));
    z7::test::writeFile(file, image());

    double seconds = 0;
    qint64 sectors = 0;
    for (auto _ : state) {
        z7::test::SimLink sim(kind);
        sim.simulator.modem().flash.maker = sectorSize == 256 ? 0x1F : 0x01;
        sim.simulator.modem().flash.device = 0xA4;
        z7::ModemIdentifier identifier(sim.link, sim.log, sim.dialogs, z7::defaultIdentificationMask);
        z7::FirmwareUpdate update(sim.link, identifier, sim.dialogs, sim.log);
        // From the sector count leaving to the tick that finds the last ACK
        // (the end path one tick later is bookkeeping).
        QElapsedTimer clock;
        qint64 transferNs = 0;
        QObject::connect(&update.progress(), &z7::JobProgress::maximumChanged, [&clock](int) { clock.start(); });
        QObject::connect(&update.progress(), &z7::JobProgress::statusChanged, [&](const QString &status) {
            if (status == z7::FirmwareUpdate::statusText(z7::sufEnd) && clock.isValid())
                transferNs = clock.nsecsElapsed();
        });
        if (!sim.connect() || !update.startUpdate(file)) {
            state.SkipWithError("the update did not start");
            return;
        }
        z7::test::waitFor([&update] { return !update.isRunning(); }, 600000);
        seconds += static_cast<double>(transferNs) / 1e9;
        sectors = update.sectorsDone();
        if (sim.simulator.modem().flashedImage().size() != sectors * sectorSize || sectors == 0) {
            state.SkipWithError("the image did not arrive whole");
            return;
        }
    }
    seconds /= static_cast<double>(state.iterations());
    const double lineRate = kind == LinkKind::Serial ? z7::FirmwareUpdate::lineBytesPerSecond
                                                     : std::numeric_limits<double>::infinity();
    const double tickRate = sectorSize * 1000.0 / z7::FirmwareUpdate::tickMs;
    const double bound = std::min(lineRate, tickRate);
    const double sent = static_cast<double>(sectors) * sectorSize;   // image and zero fill
    state.counters["sectors"] = static_cast<double>(sectors);
    state.counters["image_bytes_per_second"] = imageSize / seconds;
    state.counters["sent_bytes_per_second"] = sent / seconds;
    state.counters["bound_bytes_per_second"] = bound;
    state.counters["ratio_sent_to_bound"] = sent / seconds / bound;
    state.counters["ratio_image_to_bound"] = imageSize / seconds / bound;
}

} // namespace

BENCHMARK(BM_FlashImage)
    ->ArgNames({"tcp", "sector"})
    ->Args({0, 256})
    ->Args({0, 65535})
    ->Args({1, 256})
    ->Args({1, 65535})
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();
