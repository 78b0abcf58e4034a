#include "params/setfile.h"

#include "core/fileutil.h"
#include "core/modeltable.h"
#include "core/quotedfields.h"
#include "core/textutil.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>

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
// The text of a quoted field, when it is written the way csvAppendField
// writes its text (trimmed, quotes doubled); nothing otherwise. So every
// row that is read saves back to the same line.
std::optional<QString> exactField(const QString &inside)
{
    QString text = undoubledQuotes(inside);
    if (doubledQuotes(text) != inside || trimControls(text).size() != text.size())
        return std::nullopt;
    return text;
}
} // namespace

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
        const FieldSpan span = quotedFieldAt(line, start);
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
    qint64 fileSize = 0;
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
        fileSize += line.size() + 2;
    }
    if (fileSize > maxSetFileSize)
        return QStringLiteral("The parameter table is too large for a set file (%1 bytes; a set file holds at most %2 "
                              "bytes). Nothing was saved.")
            .arg(fileSize)
            .arg(maxSetFileSize);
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

namespace {
// The whole content of a plain file no larger than a set file may be, read
// at most one byte past that limit (the file may grow meanwhile).
struct FileBytes
{
    QByteArray bytes;
    QString error;
};

FileBytes readSetFileBytes(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return {{}, QStringLiteral("Input Datei nicht gefunden...")};
    const auto cannotRead = [&] {
        return FileBytes{{}, QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString())};
    };
    const auto tooLarge = [&](const QString &size) {
        return FileBytes{{},
                         QStringLiteral("%1 is too large for a parameter set file (%2 bytes; a set file holds at most %3 "
                                        "bytes). The parameter table was not changed.")
                             .arg(fileName, size)
                             .arg(maxSetFileSize)};
    };
    if (!QFileInfo(fileName).isFile()) {   // a pipe would keep the open waiting, a device need not end
        return {{},
                QStringLiteral("%1 is not a parameter set file: it is a folder, a device or a pipe. The parameter table "
                               "was not changed.")
                    .arg(fileName)};
    }
    if (!file.open(QIODevice::ReadOnly))
        return cannotRead();
    if (file.size() > maxSetFileSize)
        return tooLarge(QString::number(file.size()));
    QByteArray bytes = file.read(maxSetFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return cannotRead();
    if (bytes.size() > maxSetFileSize)
        return tooLarge(QStringLiteral("more than %1").arg(maxSetFileSize));
    return {std::move(bytes), {}};
}

// Replaces the file only once every byte is written: a failed write leaves
// an existing file as it was. A set file holds the pass key: only its owner
// may read it.
QString writeWhole(const QByteArray &bytes, const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFilePermissions))
        return QStringLiteral("Cannot create %1: %2. Nothing was saved.").arg(fileName, file.errorString());
    if (file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write %1: %2. Nothing was saved.").arg(fileName, file.errorString());
    return {};
}

// A byte-order mark at the start of the plain text: set files are 8-bit
// text without one, whatever their first bytes; such a file is refused.
QString byteOrderMarkRefusal(const QByteArray &plain, const QString &fileName)
{
    const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(plain);
    if (!encoding || *encoding == QStringConverter::Latin1)
        return {};
    return QStringLiteral("%1 begins with a %2 byte-order mark: parameter set files are 8-bit text without one, so this "
                          "file was not saved by this program. The parameter table was not changed.")
        .arg(fileName, QLatin1String(QStringConverter::nameForEncoding(*encoding)));
}
} // namespace

QString scrambleFile(const QString &input, const QString &output, quint64 seed)
{
    if (input.isEmpty())
        return {};
    const FileBytes plain = readSetFileBytes(input);
    if (!plain.error.isEmpty())
        return plain.error;
    return writeWhole(KeyStream(seed).scramble(plain.bytes), output);
}

QString saveSetFile(const QList<ParameterRow> &rows, const QString &fileName, quint64 seed)
{
    if (const QString refusal = setFileRefusal(rows); !refusal.isEmpty())
        return refusal;
    return writeWhole(KeyStream(seed).scramble(setFileText(rows)), fileName);
}

SetFileLoad loadSetFile(const QString &fileName, quint64 seed)
{
    SetFileLoad result;
    FileBytes file = readSetFileBytes(fileName);
    if (!file.error.isEmpty()) {
        result.error = file.error;
        return result;
    }
    const QByteArray plain = KeyStream(seed).scramble(std::move(file.bytes));
    if (plain.isEmpty()) {
        result.error = QStringLiteral("%1 holds no parameters. The parameter table was not changed.").arg(fileName);
        return result;
    }
    result.error = byteOrderMarkRefusal(plain, fileName);
    if (!result.error.isEmpty())
        return result;
    const QString refused =
        QStringLiteral("%1 is not a parameter set file of this program: it is damaged, cut short or was written with "
                       "another key. The parameter table was not changed.")
            .arg(fileName);
    const QString text = QString::fromLatin1(plain);
    if (!text.endsWith(QStringLiteral("\r\n"))) {
        result.error = refused;
        return result;
    }
    int line = 0;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = text.indexOf(QStringLiteral("\r\n"), start);
        std::optional<ParameterRow> row = readSetFileLine(text.mid(start, end - start));
        if (!row) {
            result.rows.clear();   // a file is taken whole or not at all
            result.error = refused;
            return result;
        }
        row->line = ++line;
        result.rows.append(*row);
        start = end + 2;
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
