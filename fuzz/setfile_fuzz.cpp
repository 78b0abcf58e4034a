// Set files. Read: the input is a file's plain text (scrambled here, as the
// program saves it) and whatever loads must save back and load to the same
// rows. Write: the input is a table (rows by line feed, cells by tab, UTF-8)
// and whatever may be saved must load back to the same rows, trimmed.
#include "fuzzing.h"

#include "core/textutil.h"
#include "params/setfile.h"

#include <QFile>

namespace {

using namespace z7;

QString fileName(const char *name)
{
    return z7::fuzz::scratchFolder() + QLatin1String(name);
}

void writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    Z7_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Z7_CHECK(file.write(bytes) == bytes.size());
}

ParameterRow trimmedRow(const ParameterRow &row)
{
    return {trimControls(row.submenu), trimControls(row.command), trimControls(row.option), trimControls(row.value)};
}

// Saves the rows, which must be savable, and loads them again.
void roundTrip(const QList<ParameterRow> &rows)
{
    const QString saved = fileName("saved.set");
    QFile::remove(saved);
    Z7_CHECK(saveSetFile(rows, saved, defaultSetFileSeed).isEmpty());
    const SetFileLoad again = loadSetFile(saved, defaultSetFileSeed);
    Z7_CHECK(again.error.isEmpty());
    Z7_CHECK(again.rows.size() == rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        Z7_CHECK(again.rows[i] == trimmedRow(rows[i]));
}

void readPlainText(const QByteArray &plain)
{
    const QString file = fileName("input.set");
    writeBytes(file, KeyStream(defaultSetFileSeed).scramble(plain));
    const SetFileLoad load = loadSetFile(file, defaultSetFileSeed);
    Z7_CHECK(load.error.isEmpty() != load.rows.isEmpty());
    if (!load.error.isEmpty())
        return;
    Z7_CHECK(load.rows.size() == plain.count("\r\n"));
    // A file that loads saves to the same lines, without what stood around
    // their fields.
    Z7_CHECK(setFileRefusal(load.rows).isEmpty());
    QByteArray lines;
    for (qsizetype start = 0; start < plain.size();) {
        const qsizetype end = plain.indexOf("\r\n", start);
        lines += trimControls(plain.mid(start, end - start)) + "\r\n";
        start = end + 2;
    }
    Z7_CHECK(setFileText(load.rows) == lines);
    roundTrip(load.rows);
}

void writeTable(const QByteArray &text)
{
    QList<ParameterRow> rows;
    for (const QByteArray &line : text.split('\n')) {
        const QStringList cells = QString::fromUtf8(line).split(u'\t');
        rows.append({cells.value(0), cells.value(1), cells.value(2), cells.value(3)});
    }
    const QString refusal = setFileRefusal(rows);
    if (refusal.isEmpty()) {
        roundTrip(rows);
        return;
    }
    const QString refused = fileName("refused.set");
    QFile::remove(refused);
    Z7_CHECK(saveSetFile(rows, refused, defaultSetFileSeed) == refusal);
    Z7_CHECK(!QFile::exists(refused));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    z7::fuzz::startApplication<QCoreApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    z7::fuzz::Input input(data, size);
    if (input.byte() & 1)
        writeTable(input.rest());
    else
        readPlainText(input.rest());
    return 0;
}
