#include "params/setfile.h"

#include "core/fileutil.h"
#include "core/modeltable.h"
#include "core/textutil.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>

namespace z7 {

quint8 KeyStream::nextKeyByte()
{
    for (int step = 0; step < 8; ++step) {
        const quint64 feedback = ((m_register >> 62) ^ m_register) & 1U;
        m_register = (m_register << 1) | feedback;
    }
    return static_cast<quint8>(m_register & 0xFFU);
}

QByteArray KeyStream::scramble(QByteArray bytes)
{
    for (char &byte : bytes)
        byte = static_cast<char>(static_cast<quint8>(byte) ^ nextKeyByte());
    return bytes;
}

namespace {
// Where a field that starts at `start` ends: a quoted field at the first
// double quote followed by ";" or by the end of the line, a plain one at the
// next ";". The text of the field lies between `from` and `to`.
struct FieldSpan
{
    qsizetype from;
    qsizetype to;
    qsizetype next;   // where the following field starts; past the line when none follows
};

FieldSpan fieldAt(const QString &line, qsizetype start)
{
    const qsizetype length = line.size();
    if (line[start] == u'"') {
        for (qsizetype j = start + 1; j < length; ++j) {
            if (line[j] == u'"' && (j == length - 1 || line[j + 1] == u';'))
                return {start + 1, j, j + 2};
        }
        return {start + 1, length, length + 1};   // no closing quote: the rest of the line
    }
    const qsizetype end = line.indexOf(u';', start);
    return end < 0 ? FieldSpan{start, length, length + 1} : FieldSpan{start, end, end + 1};
}

// Undoes the doubling: each pair of double quotes becomes one, except a
// pair whose second quote ends the text.
QString undoubled(QString field)
{
    for (qsizetype k = 0; k + 1 < field.size(); ++k) {
        if (field[k] == u'"' && field[k + 1] == u'"' && k + 1 != field.size() - 1)
            field.remove(k + 1, 1);
    }
    return field;
}

// The inside of a quoted field as csvAppendField writes it.
QString doubled(QString text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'"') {
            text.insert(i, u'"');
            ++i;   // skip the inserted quote
        }
    }
    return text;
}

// The text of a quoted field, when it is written the way csvAppendField
// writes its text; nothing otherwise.
std::optional<QString> exactField(const QString &inside)
{
    QString text = undoubled(inside);
    if (doubled(text) != inside)
        return std::nullopt;
    return text;
}
} // namespace

void csvAppendField(const QString &field, QString &line)
{
    const QString quoted = u'"' + doubled(trimControls(field)) + u'"';
    line = line.isEmpty() ? quoted : line + u';' + quoted;
}

QString csvField(int n, const QString &lineText)
{
    const QString line = trimControls(lineText);
    qsizetype start = 0;
    for (int field = 0; field < n && start < line.size(); ++field)
        start = fieldAt(line, start).next;
    if (start >= line.size())
        return {};
    const FieldSpan span = fieldAt(line, start);
    return undoubled(line.mid(span.from, span.to - span.from));
}

std::optional<ParameterRow> readSetFileLine(const QString &lineText)
{
    const QString line = trimControls(lineText);
    if (line.contains(u'\r') || line.contains(u'\n'))
        return std::nullopt;
    QStringList cells;
    qsizetype start = 0;
    for (int field = 0; field < 3; ++field) {
        if (start >= line.size() || line[start] != u'"')
            return std::nullopt;
        const FieldSpan span = fieldAt(line, start);
        if (span.to >= line.size() - 1)   // the line ends here: fewer than four fields
            return std::nullopt;
        const std::optional<QString> cell = exactField(line.mid(span.from, span.to - span.from));
        if (!cell)
            return std::nullopt;
        cells.append(*cell);
        start = span.next;
    }
    // The value runs to the closing quote at the end of the line, so it may
    // hold what ends another field.
    if (start >= line.size() - 1 || line[start] != u'"' || !line.endsWith(u'"'))
        return std::nullopt;
    const std::optional<QString> value = exactField(line.mid(start + 1, line.size() - start - 2));
    if (!value)
        return std::nullopt;
    return ParameterRow{cells[0], cells[1], cells[2], *value};
}

namespace {
// What keeps one cell out of a set file, or nothing.
QString cellProblem(const QString &text, bool lastCell)
{
    if (text.contains(u'\r') || text.contains(u'\n'))
        return QStringLiteral("a line break");
    const auto wide = std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; });
    if (wide != text.cend())
        return QStringLiteral("\"%1\", a character without an 8-bit code").arg(*wide);
    if (!lastCell && text.contains(QStringLiteral("\";")))
        return QStringLiteral("a double quote before a semicolon");
    return {};
}

QString rowRefusal(qsizetype index, const ParameterRow &row, const QString &what)
{
    return QStringLiteral("Row %1 (%2 / %3) cannot be saved in a set file: %4. Nothing was saved.")
        .arg(index + 1)
        .arg(trimControls(row.submenu), trimControls(row.command), what);
}
} // namespace

QString setFileRefusal(const QList<ParameterRow> &rows)
{
    static const char *const cellNames[] = {"Submenu", "Command", "Option", "Value"};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ParameterRow &row = rows[i];
        const QString cells[] = {trimControls(row.submenu), trimControls(row.command), trimControls(row.option),
                                 trimControls(row.value)};
        QString line;
        for (int c = 0; c < 4; ++c) {
            if (const QString problem = cellProblem(cells[c], c == 3); !problem.isEmpty())
                return rowRefusal(i, row, QStringLiteral("its %1 holds %2").arg(QLatin1String(cellNames[c]), problem));
            csvAppendField(cells[c], line);
        }
        // What is written must read back as it stands in the table.
        if (readSetFileLine(line) != ParameterRow{cells[0], cells[1], cells[2], cells[3]})
            return rowRefusal(i, row, QStringLiteral("it would not read back unchanged"));
    }
    return {};
}

QByteArray setFileText(const QList<ParameterRow> &rows)
{
    QByteArray text;
    for (const ParameterRow &row : rows) {
        QString line;
        for (const QString &cell : {row.submenu, row.command, row.option, row.value})
            csvAppendField(cell, line);
        text += line.toLatin1() + "\r\n";
    }
    return text;
}

QString scrambleFile(const QString &input, const QString &output, quint64 seed)
{
    if (input.isEmpty())
        return {};
    QFile in(input);
    if (!in.exists())
        return QStringLiteral("Input Datei nicht gefunden...");
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("Cannot read %1: %2").arg(input, in.errorString());
    const QByteArray plain = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("Cannot read %1: %2").arg(input, in.errorString());
    try {
        saveBytes(KeyStream(seed).scramble(plain), output);
    } catch (const FileError &error) {
        return error.message();
    }
    return {};
}

namespace {
// Removes the intermediate "~tmp" file on every way out.
class TemporaryFile
{
public:
    explicit TemporaryFile(QString name)
        : m_name(std::move(name))
    {
    }
    ~TemporaryFile() { deleteFileIfExists(m_name); }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

QString decode(const QByteArray &bytes)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes);
    if (!encoding || *encoding == QStringConverter::Latin1)
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(*encoding, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}
} // namespace

QString saveSetFile(const QList<ParameterRow> &rows, const QString &fileName, quint64 seed)
{
    if (const QString refusal = setFileRefusal(rows); !refusal.isEmpty())
        return refusal;
    const TemporaryFile plain(fileName + QStringLiteral("~tmp"));
    try {
        saveBytes(setFileText(rows), plain.name());
    } catch (const FileError &error) {
        return error.message();
    }
    return scrambleFile(plain.name(), fileName, seed);
}

SetFileLoad loadSetFile(const QString &fileName, quint64 seed)
{
    SetFileLoad result;
    const TemporaryFile plain(fileName + QStringLiteral("~tmp"));
    result.error = scrambleFile(fileName, plain.name(), seed);
    if (!result.error.isEmpty())
        return result;
    QFile file(plain.name());
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("Cannot read %1: %2").arg(plain.name(), file.errorString());
        return result;
    }
    const QString text = decode(file.readAll());
    const QString refused =
        QStringLiteral("%1 is not a parameter set file of this program: it is damaged, cut short or was written with "
                       "another key. The parameter table was not changed.")
            .arg(fileName);
    if (text.isEmpty()) {
        result.error = QStringLiteral("%1 holds no parameters. The parameter table was not changed.").arg(fileName);
        return result;
    }
    if (!text.endsWith(QStringLiteral("\r\n"))) {
        result.error = refused;
        return result;
    }
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString &line : lines) {
        const std::optional<ParameterRow> row = readSetFileLine(line);
        if (!row) {
            result.rows.clear();   // a file is taken whole or not at all
            result.error = refused;
            return result;
        }
        result.rows.append(*row);
    }
    return result;
}

SetFileKind setFileKind(quint8 modemType)
{
    const ModelInfo *model = modelOfType(modemType);
    if (!model || !model->setFileSuffix)
        return {QStringLiteral("Setting File|*.set"), QStringLiteral(".set")};
    const QString suffix = QString::fromLatin1(model->setFileSuffix);
    return {QStringLiteral("%1 setting file|*%2").arg(QLatin1String(model->name), suffix), suffix};
}

} // namespace z7
