// 10 MB of received text, lines of 60-80 characters, in 1 KB chunks into the
// terminal view at its end, beside QPlainTextEdit::appendPlainText with a
// 300-block limit on the same input.
#include "terminal/terminalview.h"

#include <QPlainTextEdit>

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

} // namespace

BENCHMARK(BM_TerminalView)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlainTextEditBaseline)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
