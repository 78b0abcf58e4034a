// 10 MB of received text, lines of 60-80 characters, in 1 KB chunks into the
// terminal view at its end, beside QPlainTextEdit::appendPlainText with a
// 300-block limit on the same input; and a stream without line ends into the
// view, with the growth of resident memory.
#include "terminal/terminalview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>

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

} // namespace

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
