// The check of the rows before a write. The input is rows in any format the
// program reads (a set file's plain text, scrambled here as the program
// saves it; JSON; CSV; or a table: rows by line feed, cells by tab, UTF-8)
// for any model type. Whatever the rows, either the set passes and every
// command is the row's own command and value in printable ASCII, or it is
// refused and nothing is sent; what names the rows never holds a control
// character.
#include "fuzzing.h"

#include "cli/rowformats.h"
#include "params/rowcheck.h"
#include "params/setfile.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <memory>

namespace {

using namespace z7;

enum Format : quint8 { SetFile, Json, Csv, Table };

QList<ParameterRow> setFileRows(const QByteArray &plain)
{
    const QString file = z7::fuzz::scratchFolder() + QStringLiteral("rows.set");
    QFile out(file);
    Z7_CHECK(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray scrambled = KeyStream(defaultSetFileSeed).scramble(plain);
    Z7_CHECK(out.write(scrambled) == scrambled.size());
    out.close();
    return loadSetFile(file, defaultSetFileSeed).rows;
}

QList<ParameterRow> tableRows(const QByteArray &text)
{
    QList<ParameterRow> rows;
    int line = 0;
    for (const QByteArray &bytes : text.split('\n')) {
        const QStringList cells = QString::fromUtf8(bytes).split(u'\t');
        rows.append({cells.value(0), cells.value(1), cells.value(2), cells.value(3), ++line});
    }
    return rows;
}

QList<ParameterRow> rowsOf(quint8 format, const QByteArray &text)
{
    switch (format & 3) {
    case SetFile: return setFileRows(text);
    case Json: return cli::rowsFromJson(text).rows;
    case Csv: return cli::rowsFromCsv(text).rows;
    default: return tableRows(text);
    }
}

bool isPrintableAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
}

// Text shown to the operator: no control character (the refusal's own line
// breaks aside).
bool isShowable(const QString &text, bool lineBreaks = false)
{
    return std::all_of(text.cbegin(), text.cend(), [lineBreaks](QChar c) {
        const char16_t code = c.unicode();
        if (lineBreaks && (code == u'\n' || code == u'\r'))
            return true;
        return code >= 0x20 && !(code >= 0x7F && code <= 0x9F);
    });
}

const RowChecker &checkerFor(quint8 modemType)
{
    static const ParameterDescriptions descriptions;
    static std::array<std::unique_ptr<RowChecker>, 16> checkers;
    std::unique_ptr<RowChecker> &checker = checkers[modemType & 15];
    if (!checker)
        checker = std::make_unique<RowChecker>(descriptions.index, static_cast<quint8>(modemType & 15));
    return *checker;
}

void checkNamed(const QList<NamedRow> &named, qsizetype rowCount)
{
    for (const NamedRow &row : named) {
        Z7_CHECK(row.position >= 1 && row.position <= rowCount);
        Z7_CHECK(isShowable(row.command) && isShowable(row.reason) && isShowable(row.label()));
        Z7_CHECK(!row.reason.isEmpty());
    }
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
    const quint8 format = input.byte();
    const quint8 modemType = input.byte();
    const QList<ParameterRow> rows = rowsOf(format, input.rest());
    const RowCheck result = checkerFor(modemType).check(rows);

    checkNamed(result.bad, rows.size());
    checkNamed(result.skipped, rows.size());
    Z7_CHECK(isShowable(result.refusalText(), true));
    if (result.refused()) {
        Z7_CHECK(result.commands.isEmpty());
        return 0;
    }
    Z7_CHECK(result.refusalText().isEmpty());
    Z7_CHECK(result.commands.size() + result.skipped.size() == rows.size());
    // Every row not skipped went out as its own command and value, in order.
    qsizetype next = 0;
    qsizetype skipped = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (skipped < result.skipped.size() && result.skipped[skipped].position == i + 1) {
            ++skipped;
            continue;
        }
        const ParameterRow &row = rows[i];
        const QString command = rowKey(row.submenu, row.command);
        const QString value = command == u"OFFMessage" ? u'"' + row.value + u'"' : row.value;
        const QString expected = command + u' ' + value;
        Z7_CHECK(isPrintableAscii(expected));
        Z7_CHECK(result.commands[next++] == expected.toLatin1());
    }
    Z7_CHECK(next == result.commands.size());
    for (const QByteArray &command : result.commands)
        Z7_CHECK(isPrintableAscii(QString::fromLatin1(command)));
    return 0;
}
