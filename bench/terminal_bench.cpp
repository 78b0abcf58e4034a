// 10 MB of received text, lines of 60-80 characters, in 1 KB chunks into the
// terminal view at its end, beside QPlainTextEdit::appendPlainText with a
// 300-block limit on the same input; a stream without line ends into the
// view, with the growth of resident memory; and the TERMINAL page on a link
// flooded by a peer, with memory and the longest stall of the window.
#include "core/eventlog.h"
#include "link/modemlink.h"
#include "support/scripteddialogs.h"
#include "terminal/terminalpage.h"
#include "terminal/terminalview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype totalBytes = 10 * 1024 * 1024;
constexpr qsizetype chunkBytes = 1024;

const QList<QString> &chunks()
{
    static const QList<QString> result = [] {
        QString text;
        quint32 seed = 12345;
        while (text.size() < totalBytes) {
            seed = seed * 1664525U + 1013904223U;
            const int length = 60 + static_cast<int>((seed >> 16) % 21);
            QString line;
            for (int i = 0; i < length; ++i)
                line += QChar(u'A' + (i + length) % 26);
            text += line + QStringLiteral("\r\n");
        }
        text.truncate(totalBytes);
        QList<QString> pieces;
        for (qsizetype at = 0; at < text.size(); at += chunkBytes)
            pieces.append(text.mid(at, chunkBytes));
        return pieces;
    }();
    return result;
}

void BM_TerminalView(benchmark::State &state)
{
    const QList<QString> &input = chunks();
    int blocks = 0;
    for (auto _ : state) {
        z7::TerminalView view;
        view.resize(690, 400);
        view.show();
        for (const QString &chunk : input)
            view.appendTerminalText(chunk, z7::TerminalView::RxText);
        blocks = view.document()->blockCount();
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
    state.counters["lines_kept"] = blocks;
}

void BM_PlainTextEditBaseline(benchmark::State &state)
{
    const QList<QString> &input = chunks();
    int blocks = 0;
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setMaximumBlockCount(300);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.resize(690, 400);
        edit.show();
        for (const QString &chunk : input)
            edit.appendPlainText(chunk);
        blocks = edit.document()->blockCount();
    }
    state.SetBytesProcessed(state.iterations() * totalBytes);
    state.counters["lines_kept"] = blocks;
}

// Resident memory of this process in MiB.
double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Megabytes (argument 0) of text without a line end, in 1 KB chunks, into
// the view at its end or scrolled away from it (argument 1: 1), with the event
// loop run after every chunk (argument 2: 1, a repaint for each) or after
// every 64 chunks; reports milliseconds per megabyte and the growth of
// resident memory.
void BM_TerminalViewWithoutLineEnd(benchmark::State &state)
{
    const qint64 megabytes = state.range(0);
    const qint64 chunksPerEventLoop = state.range(2) != 0 ? 1 : 64;
    const QString chunk(chunkBytes, u'x');
    double growth = 0;
    double msPerMegabyte = 0;
    int blocks = 0;
    for (auto _ : state) {
        z7::TerminalView view;
        view.resize(690, 400);
        view.show();
        for (int i = 0; i < 200; ++i)
            view.appendTerminalText(QStringLiteral("line %1\r").arg(i), z7::TerminalView::RxText);
        if (state.range(1) != 0)
            view.verticalScrollBar()->setValue(10);
        QCoreApplication::processEvents();
        const double before = residentMiB();
        QElapsedTimer clock;
        clock.start();
        for (qint64 chunks = 1; chunks <= megabytes * 1024 * 1024 / chunkBytes; ++chunks) {
            view.appendTerminalText(chunk, z7::TerminalView::RxText);
            if (chunks % chunksPerEventLoop == 0)
                QCoreApplication::processEvents();
        }
        msPerMegabyte = static_cast<double>(clock.elapsed()) / static_cast<double>(megabytes);
        growth = residentMiB() - before;
        blocks = view.document()->blockCount();
    }
    state.SetBytesProcessed(state.iterations() * megabytes * 1024 * 1024);
    state.counters["ms_per_MB"] = msPerMegabyte;
    state.counters["rss_growth_MiB"] = growth;
    state.counters["lines_kept"] = blocks;
}

// The TERMINAL page on a link to a peer on 127.0.0.1 that sends megabytes
// (argument 0) without a line end as fast as the connection takes them:
// the growth of resident memory (at its peak and at the end) and the longest
// time the window's event loop was kept from a 10 ms timer.
void BM_TerminalPageFloodedOverTelnet(benchmark::State &state)
{
    const qint64 total = state.range(0) * 1024 * 1024;
    double peakGrowth = 0;
    double endGrowth = 0;
    qint64 longestStallMs = 0;
    double seconds = 0;
    for (auto _ : state) {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        QTcpSocket *peer = nullptr;
        qint64 left = total;
        const QByteArray piece(64 * 1024, 'x');
        const auto flood = [&] {
            while (peer && left > 0 && peer->bytesToWrite() < 4 * piece.size()) {
                peer->write(piece.left(std::min<qint64>(left, piece.size())));
                left -= std::min<qint64>(left, piece.size());
            }
        };
        QObject::connect(&server, &QTcpServer::newConnection, [&] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::bytesWritten, flood);
        });
        z7::EventLog log;
        z7::test::ScriptedDialogs dialogs;
        z7::ModemLink link(log, dialogs);
        link.setComLan(z7::clLan);
        link.setLanHost(QStringLiteral("127.0.0.1"));
        link.setLanPort(server.serverPort());
        z7::TerminalPage page(link);
        page.resize(690, 400);
        page.show();
        qint64 received = 0;
        QObject::connect(&link, &z7::ModemLink::terminalText, [&](const QByteArray &bytes) { received += bytes.size(); });
        QCoreApplication::processEvents();
        const double before = residentMiB();
        link.connectModem();
        while (!link.isModemOpen() || !peer)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestStallMs = std::max(longestStallMs, sinceTick.restart());
        });
        QElapsedTimer clock;
        clock.start();
        sinceTick.start();
        ticker.start(10);
        flood();
        while (received < total) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            peakGrowth = std::max(peakGrowth, residentMiB() - before);
        }
        seconds = static_cast<double>(clock.elapsed()) / 1000.0;
        ticker.stop();
        endGrowth = residentMiB() - before;
        link.closeModem();
    }
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["seconds"] = seconds;
    state.counters["rss_peak_growth_MiB"] = peakGrowth;
    state.counters["rss_end_growth_MiB"] = endGrowth;
    state.counters["longest_stall_ms"] = static_cast<double>(longestStallMs - 10);
}

} // namespace

BENCHMARK(BM_TerminalPageFloodedOverTelnet)->Arg(50)->ArgName("MB")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TerminalViewWithoutLineEnd)
    ->Args({50, 0, 0})
    ->Args({50, 1, 0})
    ->Args({4, 0, 1})
    ->ArgNames({"MB", "scrolled", "paint_each"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();
BENCHMARK(BM_TerminalView)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlainTextEditBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
