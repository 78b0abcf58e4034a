// Set files at and beyond the size a set file may have: one long line of
// double quotes loaded and saved, a line of quote pairs that is refused, a
// file twice the limit, and the most rows a set file can hold put into the
// parameter table.
#include "params/parametertable.h"
#include "params/setfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using z7::ParameterRow;

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

// One row whose value is a run of double quotes, doubled on its line to
// about `lineBytes` bytes.
QList<ParameterRow> quoteRow(qint64 lineBytes)
{
    return {{QStringLiteral("PACket"), QStringLiteral("BText"), QStringLiteral("opt"),
             QString(static_cast<qsizetype>(lineBytes / 2), u'"')}};
}

void BM_LoadLineOfQuotes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("quotes.setk330"));
    if (!z7::saveSetFile(quoteRow(state.range(0)), name, z7::defaultSetFileSeed).isEmpty())
        state.SkipWithError("not saved");
    for (auto _ : state) {
        const z7::SetFileLoad loaded = z7::loadSetFile(name, z7::defaultSetFileSeed);
        if (!loaded.error.isEmpty() || loaded.rows.size() != 1)
            state.SkipWithError("not loaded");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_SaveLineOfQuotes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("quotes.setk330"));
    const QList<ParameterRow> rows = quoteRow(state.range(0));
    for (auto _ : state) {
        if (!z7::saveSetFile(rows, name, z7::defaultSetFileSeed).isEmpty())
            state.SkipWithError("not saved");
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// An even run of quotes is no field the writer makes: the file is refused
// after reading all of it.
void BM_LoadLineOfQuotePairsRefused(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("pairs"));
    const QString name = dir.filePath(QStringLiteral("pairs.setk330"));
    writeFile(plain, "\"a\";\"b\";\"c\";\"" + QByteArray(1000 * 1024, '"') + "\"\r\n");
    if (!z7::scrambleFile(plain, name, z7::defaultSetFileSeed).isEmpty())
        state.SkipWithError("not scrambled");
    for (auto _ : state) {
        if (z7::loadSetFile(name, z7::defaultSetFileSeed).error.isEmpty())
            state.SkipWithError("not refused");
    }
}

void BM_LoadTwiceTheLimitRefused(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("large.setk330"));
    writeFile(name, QByteArray(2 * z7::maxSetFileSize, '"'));
    for (auto _ : state) {
        if (z7::loadSetFile(name, z7::defaultSetFileSeed).error.isEmpty())
            state.SkipWithError("not refused");
    }
}

// The shortest rows fill a set file with about 70,000 rows, their Submenus
// in no order, so that every row is sorted into the table.
void BM_LoadMostRowsIntoTable(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("rows.setk330"));
    QList<ParameterRow> rows;
    quint32 seed = 4711;
    qint64 bytes = 0;
    while (bytes + 15 <= z7::maxSetFileSize) {
        seed = seed * 1664525U + 1013904223U;
        rows.append({QString(QChar(u'A' + static_cast<char16_t>((seed >> 16) % 26))), QStringLiteral("C"), QString(),
                     QString()});
        bytes += 15;
    }
    if (!z7::saveSetFile(rows, name, z7::defaultSetFileSeed).isEmpty())
        state.SkipWithError("not saved");
    for (auto _ : state) {
        const z7::SetFileLoad loaded = z7::loadSetFile(name, z7::defaultSetFileSeed);
        z7::ParameterTable table;
        table.setRows(loaded.rows);
        if (table.rowCount() != rows.size())
            state.SkipWithError("not loaded");
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}

} // namespace

BENCHMARK(BM_LoadLineOfQuotes)->Arg(64 * 1024)->Arg(256 * 1024)->Arg(1000 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveLineOfQuotes)->Arg(64 * 1024)->Arg(256 * 1024)->Arg(1000 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadLineOfQuotePairsRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadTwiceTheLimitRefused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMostRowsIntoTable)->Unit(benchmark::kMillisecond)->Iterations(3);
