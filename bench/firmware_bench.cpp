// "update firmware" with a 512 KiB image against the simulated modem: over
// its serial side (a pseudo-terminal paced at 115200 baud) and over TCP on
// 127.0.0.1, with 256-byte sectors (AT29C040A) and 64 KiB sectors (Am29F040,
// whose 65535-byte sectors hold eight of them: 524280 bytes).
//
// The update is stop and wait: a sector goes out once the ACK of the one
// before has come and the line has stayed quiet for a short guard. So the
// bound is the line rate times sector time / (sector time + round trip),
// with the round trip measured here for every sector: from the sector's
// send to its ACK, less the sector's time on the line. The figures:
//   sent_bytes_per_second   sectors (image and zero fill) over the transfer time
//   round_trip_ms           the median round trip
//   stop_and_wait_bound     bytes per second the bound allows
//   ratio_to_bound          sent_bytes_per_second / stop_and_wait_bound
//   ratio_to_line           sent_bytes_per_second / the line rate
// The last three for the serial side only: over TCP on this machine the
// round trip is far below the guard, which is then what a sector costs.
#include "firmware/firmwareupdate.h"
#include "link/session.h"
#include "support/simmodemonsocket.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using z7::test::LinkKind;

QByteArray image(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    const QDate date(2030, 1, 1);   // newer than the flash: no question
    const auto word = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    bytes[14] = static_cast<char>(word & 0xFF);
    bytes[15] = static_cast<char>(word >> 8);
    return bytes;
}

// When each sector went out and when the first byte of its answer came.
struct SectorTimes
{
    std::vector<qint64> sentNs;
    std::vector<qint64> answeredNs;
};

double medianMs(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// range(0): 0 the serial side, 1 TCP; range(1): the sector size.
void BM_FlashImage(benchmark::State &state)
{
    const LinkKind kind = state.range(0) == 0 ? LinkKind::Serial : LinkKind::Lan;
    const int sectorSize = static_cast<int>(state.range(1));
    const int imageSize = sectorSize == 256 ? 512 * 1024 : 8 * sectorSize;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bench.kr3"));
    z7::test::writeFile(file, image(imageSize));

    double seconds = 0;
    qint64 sectors = 0;
    double roundTripMs = 0;
    for (auto _ : state) {
        z7::test::SimModemOnSocket sim(kind);
        sim.simulator.modem().flash.maker = sectorSize == 256 ? 0x1F : 0x01;
        sim.simulator.modem().flash.device = 0xA4;
        z7::FirmwareUpdate &update = sim.modem.firmware();
        // From the sector count leaving to the action that finds the last ACK
        // (the end path right after it is bookkeeping).
        QElapsedTimer clock;
        qint64 transferNs = 0;
        SectorTimes times;
        QObject::connect(&update.progress(), &z7::JobProgress::maximumChanged, [&clock](int) { clock.start(); });
        QObject::connect(&update.progress(), &z7::JobProgress::positionChanged, [&](int position) {
            if (position > static_cast<int>(times.sentNs.size()))
                times.sentNs.push_back(clock.nsecsElapsed());
        });
        QObject::connect(&update.progress(), &z7::JobProgress::statusChanged, [&](const QString &status) {
            if (status == z7::FirmwareUpdate::statusText(z7::sufEnd) && clock.isValid())
                transferNs = clock.nsecsElapsed();
        });
        if (!sim.connect() || !update.startUpdate(file)) {
            state.SkipWithError("the update did not start");
            return;
        }
        z7::ModemSession *running = nullptr;
        for (z7::ModemSession *session : sim.link.findChildren<z7::ModemSession *>()) {
            if (!session->isEnded())
                running = session;
        }
        QObject::connect(running, &z7::ModemSession::answerGrew, [&] {
            if (times.answeredNs.size() < times.sentNs.size())
                times.answeredNs.push_back(clock.nsecsElapsed());
        });
        z7::test::waitFor([&update] { return !update.isRunning(); }, 600000);
        seconds += static_cast<double>(transferNs) / 1e9;
        sectors = update.sectorsDone();
        if (!update.updateResult().isDone() || sim.simulator.modem().flashedImage().size() != sectors * sectorSize) {
            state.SkipWithError("the image did not arrive whole");
            return;
        }
        const double lineMs = kind == LinkKind::Serial ? sectorSize * 1000.0 / z7::FirmwareUpdate::lineBytesPerSecond : 0;
        std::vector<double> trips;
        for (size_t i = 0; i < times.answeredNs.size(); ++i)
            trips.push_back(static_cast<double>(times.answeredNs[i] - times.sentNs[i]) / 1e6 - lineMs);
        roundTripMs += medianMs(trips);
    }
    const auto iterations = static_cast<double>(state.iterations());
    seconds /= iterations;
    roundTripMs /= iterations;
    const double sent = static_cast<double>(sectors) * sectorSize;   // image and zero fill
    const double rate = sent / seconds;
    const double lineMs = kind == LinkKind::Serial ? sectorSize * 1000.0 / z7::FirmwareUpdate::lineBytesPerSecond : 0;
    state.counters["sectors"] = static_cast<double>(sectors);
    state.counters["image_bytes_per_second"] = imageSize / seconds;
    state.counters["sent_bytes_per_second"] = rate;
    state.counters["round_trip_ms"] = roundTripMs;
    if (kind == LinkKind::Serial) {
        const double bound = sectorSize * 1000.0 / (lineMs + roundTripMs);
        state.counters["stop_and_wait_bound"] = bound;
        state.counters["ratio_to_bound"] = rate / bound;
        state.counters["ratio_to_line"] = rate / z7::FirmwareUpdate::lineBytesPerSecond;
    }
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
