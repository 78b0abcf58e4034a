/*
 * Turns parameter rows, the modem's identity and comparisons into aligned text, JSON or CSV, and
 * reads rows back from JSON and CSV. The readers parse first, then check the shape, and stop at
 * the first fault with an error text and no rows; where they can, they give a row the line it came
 * from. The table writers collect cells as lists of strings and leave the padding to columns().
 * The functions share no changing state, so they can be called in any order.
 */
#include "cli/rowformats.h"

#include "core/modemtext.h"
#include "core/textutil.h"
#include "params/description.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>

namespace z7::cli {

namespace {
// The order matters: it is the CSV header, and it must match the cells array in rowsFromJson, the
// record indexes in rowsFromCsv and the order in which rowsCsv writes a row.
const QStringList rowFields = {QStringLiteral("submenu"), QStringLiteral("command"), QStringLiteral("option"),
                               QStringLiteral("value")};

// Columns padded to their widest cell; the last one as it stands.
QByteArray columns(const QList<QStringList> &lines)
{
    QList<qsizetype> widths;
    for (const QStringList &line : lines) {
        // The last cell of a line sets no width, so a long final value does not push other lines
        // out, and no line gets trailing blanks from padding.
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            if (widths.size() <= i)
                widths.append(0);
            widths[i] = std::max(widths[i], line[i].size());
        }
    }
    QString text;
    for (const QStringList &line : lines) {
        QString out;
        // Two blanks part the columns: with "COMMAND" (7) above a cell of 10 characters, the next
        // column starts after 12.
        for (qsizetype i = 0; i < line.size(); ++i)
            out += i + 1 < line.size() ? line[i].leftJustified(widths[i] + 2) : line[i];
        text += out + u'\n';
    }
    return text.toUtf8();
}

QString csvField(const QString &field)
{
    // A field without a comma, quote or line break goes out bare. Otherwise it is wrapped in
    // quotes and its own quotes are doubled, so a"b becomes "a""b", which csvRecords turns back
    // into a"b.
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    QString quoted = field;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// One record of a CSV text and the line it begins on (from 1).
struct CsvRecord
{
    QStringList fields;
    int line = 0;
};

// RFC 4180 records: fields split by commas, quoted fields may hold commas,
// line breaks and doubled quotes. Empty when a quote is left open.
std::optional<QList<CsvRecord>> csvRecords(const QString &text)
{
    QList<CsvRecord> records;
    QStringList record;
    QString field;
    bool quoted = false;
    // Set by a field's first character or opening quote. It tells a quoted empty field from
    // nothing at all, and a quote that opens a field from one inside it.
    bool fieldStarted = false;
    int line = 1;
    int recordLine = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Line breaks come before the quote handling so that those inside quoted fields are
        // counted too. CR LF counts as one line: both characters are taken here and the second is
        // skipped below.
        if (c == u'\r' || c == u'\n') {
            const bool crLf = c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n';
            ++line;
            if (quoted) {
                field += crLf ? QStringLiteral("\r\n") : QString(c);
            } else {
                record.append(field);
                // A blank line leaves one empty, unstarted field and is dropped. A line holding
                // just "" is kept, since its quote started the field, and a lone comma is kept as
                // two empty fields.
                if (!(record.size() == 1 && record.front().isEmpty() && !fieldStarted))
                    records.append({record, recordLine});
                recordLine = line;
                record.clear();
                field.clear();
                fieldStarted = false;
            }
            if (crLf)
                ++i;
            continue;
        }
        if (quoted) {
            // Two quotes in a row stand for one and must be tested before the closing quote, or
            // "a""b" would end after the a.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a quoted field at its start only; in a"b it is plain text. After a closing
        // quote the field still counts as started, so characters up to the next comma are added to
        // it.
        if (c == u'"' && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
            fieldStarted = false;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last record may lack its line break. A text ending in "a," has an unstarted field but a
    // non-empty record, and so still gives two fields.
    if (fieldStarted || !record.isEmpty()) {
        record.append(field);
        records.append({record, recordLine});
    }
    return records;
}

// The line (from 1) on which each element of the top object's "parameters"
// array begins, read from the JSON text beside the parser; empty when the
// text does not tell (no such array, or more than one).
QList<int> parameterLines(const QByteArray &json)
{
    QList<int> lines;
    int line = 1;
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    QByteArray string;     // the last string closed
    QByteArray key;        // the last key of the top object
    // -1 matches no depth of well-formed text. The caller runs this after the parser has accepted
    // the bytes, so brackets balance and depth does not fall below 0.
    int arrayDepth = -1;   // the depth of the parameters array's elements while inside it
    bool elementDue = false;
    int arraysSeen = 0;
    // Going byte by byte works for UTF-8, as the characters looked for are ASCII and do not occur
    // inside longer sequences.
    for (const char c : json) {
        if (c == '\n')
            ++line;
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            else
                string += c;
            continue;
        }
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (depth == arrayDepth && elementDue && !blank && c != ']') {
            lines.append(line);
            elementDue = false;
        }
        switch (c) {
        case '"':
            inString = true;
            string.clear();
            break;
        case ':':
            // Colons deeper down belong to keys of nested objects and must not replace the top
            // object's key.
            if (depth == 1)
                key = string;
            break;
        case ',':
            if (depth == arrayDepth)
                elementDue = true;
            break;
        case '{':
            ++depth;
            break;
        case '[':
            ++depth;
            if (depth == 2 && key == "parameters") {
                ++arraysSeen;
                lines.clear();
                arrayDepth = 2;
                elementDue = true;
            }
            break;
        case '}':
        case ']':
            // Tested before the depth drops: the array's own bracket closes at depth 2, while an
            // element's brace closes at 3 and leaves the array open.
            if (depth == arrayDepth)
                arrayDepth = -1;
            --depth;
            break;
        default:
            break;
        }
    }
    // With the key given twice, the lines found could belong to a list other than the one the
    // parser kept, so none are returned.
    return arraysSeen == 1 ? lines : QList<int>();
}

QString shownValue(const std::optional<QString> &value)
{
    // A missing value shows as "-", while an empty one stays an empty cell.
    return value ? escapedForDisplay(*value) : QStringLiteral("-");
}

QJsonValue optionalJson(const std::optional<QString> &value)
{
    // Null marks a missing value, so scripts can tell it from an empty text.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}
} // namespace

QByteArray rowsTable(const QList<ParameterRow> &rows)
{
    QList<QStringList> lines{{QStringLiteral("COMMAND"), QStringLiteral("VALUE")}};
    // Cells are escaped before columns() measures them, so the widths fit the text as shown.
    for (const ParameterRow &row : rows)
        lines.append({escapedForDisplay(rowKey(row.submenu, row.command)), escapedForDisplay(row.value)});
    return columns(lines);
}

QByteArray rowsJson(const QList<ParameterRow> &rows, const ModelInfo *model)
{
    QJsonArray parameters;
    for (const ParameterRow &row : rows) {
        parameters.append(QJsonObject{{QStringLiteral("submenu"), row.submenu},
                                      {QStringLiteral("command"), row.command},
                                      {QStringLiteral("option"), row.option},
                                      {QStringLiteral("value"), row.value}});
    }
    QJsonObject document{{QStringLiteral("parameters"), parameters}};
    // Without a model the key is still written, as null; rowsFromJson passes over a model that is
    // not a string, so such a file reads back.
    document.insert(QStringLiteral("model"), model ? QJsonValue(QLatin1String(model->name)) : QJsonValue());
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

QByteArray rowsCsv(const QList<ParameterRow> &rows)
{
    // rowsFromCsv compares its first record with these names, so a file without rows still needs
    // this line.
    QString text = rowFields.join(u',') + QStringLiteral("\r\n");
    for (const ParameterRow &row : rows) {
        text += csvField(row.submenu) + u',' + csvField(row.command) + u',' + csvField(row.option) + u','
                + csvField(row.value) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

RowsRead rowsFromJson(const QByteArray &bytes)
{
    RowsRead result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.error = QStringLiteral("not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset);
        return result;
    }
    // A document whose top is an array gives an empty object here and so fails below for want of
    // "parameters".
    const QJsonObject object = document.object();
    const QJsonValue model = object.value(QStringLiteral("model"));
    // A missing or null model is allowed and leaves result.model null; a name that modelOfText
    // does not find refuses the file.
    if (model.isString()) {
        result.model = modelOfText(model.toString());
        if (!result.model) {
            result.error = QStringLiteral("names the model \"%1\", which is not known").arg(escapedForDisplay(model.toString()));
            return result;
        }
    }
    const QJsonValue parameters = object.value(QStringLiteral("parameters"));
    if (!parameters.isArray()) {
        result.error = QStringLiteral("has no \"parameters\" list");
        return result;
    }
    const QJsonArray list = parameters.toArray();
    const QList<int> lines = parameterLines(bytes);
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An entry that is no object becomes an empty one, and is refused at its first field,
        // "submenu".
        const QJsonObject entry = list.at(i).toObject();
        ParameterRow row;
        QString *cells[] = {&row.submenu, &row.command, &row.option, &row.value};
        for (qsizetype f = 0; f < rowFields.size(); ++f) {
            // Text is taken as it stands and a whole number as its digits, so 12 becomes "12". A
            // fraction such as 1.5 does not equal its integer form and is refused, as are true,
            // false and null. A missing "option" alone is let through.
            const QJsonValue cell = entry.value(rowFields[f]);
            if (cell.isString())
                *cells[f] = cell.toString();
            else if (cell.isDouble() && cell.toDouble() == static_cast<double>(cell.toInteger()))
                *cells[f] = QString::number(cell.toInteger());
            else if (!(cell.isUndefined() && rowFields[f] == QStringLiteral("option"))) {
                result.error = QStringLiteral("parameter %1 has no text \"%2\"").arg(i + 1).arg(rowFields[f]);
                result.rows.clear();
                return result;
            }
        }
        // Lines are used only if the scan found as many elements as the parser; otherwise the row
        // goes without one rather than risk a wrong one.
        if (lines.size() == list.size())
            row.line = lines[i];
        result.rows.append(row);
    }
    return result;
}

RowsRead rowsFromCsv(const QByteArray &bytes)
{
    RowsRead result;
    QString text = QString::fromUtf8(bytes);
    // Left in place, the mark would be part of the first field and the header check would fail.
    if (text.startsWith(QChar(0xFEFF)))   // a spreadsheet's byte-order mark
        text.remove(0, 1);
    const std::optional<QList<CsvRecord>> records = csvRecords(text);
    if (!records) {
        result.error = QStringLiteral("a quoted field is not closed");
        return result;
    }
    // Names, case and order must match exactly. Blank lines above the header do no harm, as
    // csvRecords drops them.
    if (records->isEmpty() || records->front().fields != rowFields) {
        result.error = QStringLiteral("does not begin with the line \"%1\"").arg(rowFields.join(u','));
        return result;
    }
    for (qsizetype i = 1; i < records->size(); ++i) {
        const QStringList &record = records->at(i).fields;
        if (record.size() != rowFields.size()) {
            result.error = QStringLiteral("line %1 has %2 fields instead of 4").arg(records->at(i).line).arg(record.size());
            result.rows.clear();
            return result;
        }
        result.rows.append({record[0], record[1], record[2], record[3], records->at(i).line});
    }
    return result;
}

RowsFileKind rowsFileKind(const QString &fileName)
{
    if (fileName.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive))
        return RowsFileKind::Json;
    if (fileName.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return RowsFileKind::Csv;
    // Names with another extension, or none, count as set files, so this function has no failure
    // result.
    return RowsFileKind::Set;
}

const ModelInfo *modelOfSetFileName(const QString &fileName)
{
    for (const ModelInfo &model : allModels()) {
        // Models without a suffix are passed over. The first match wins, and the pointer leads
        // into the table of allModels(), so callers must not free it.
        if (model.setFileSuffix && fileName.endsWith(QLatin1String(model.setFileSuffix), Qt::CaseInsensitive))
            return &model;
    }
    return nullptr;
}

const ModelInfo *modelOfText(const QString &text)
{
    // The full name is compared without regard to case. A single character is also raised to upper
    // case and compared with the letter, so "h" finds the model whose letter is H.
    for (const ModelInfo &model : allModels()) {
        if (text.compare(QLatin1String(model.name), Qt::CaseInsensitive) == 0
            || (text.size() == 1 && text.front().toUpper() == QLatin1Char(model.letter)))
            return &model;
    }
    return nullptr;
}

QList<QPair<QString, QString>> identityFields(const TModemData &data, const QString &link)
{
    // The list's order is the order of lines in identityTable, and the names become the keys of
    // identityJson. The link comes from the caller, as the record does not supply it.
    return {{QStringLiteral("model"), fromModem(data.astrKvtTyp)},
            {QStringLiteral("letter"), QString(QChar::fromLatin1(data.achrKvtTyp))},
            {QStringLiteral("firmware"), fromModem(data.astrKvtFirmVer)},
            {QStringLiteral("bios"), fromModem(data.astrKvtBiosVer)},
            {QStringLiteral("attribute"), fromModem(data.astrKvtFirmAttr)},
            {QStringLiteral("serial"), fromModem(data.astrKvtSerNr)},
            {QStringLiteral("passkey"), fromModem(data.astrBtKey)},
            {QStringLiteral("link"), link}};
}

QByteArray identityTable(const QList<QPair<QString, QString>> &fields)
{
    QList<QStringList> lines;
    for (const auto &[name, value] : fields)
        lines.append({name, escapedForDisplay(value)});
    return columns(lines);
}

QJsonObject identityJson(const QList<QPair<QString, QString>> &fields)
{
    QJsonObject object;
    // Values go in unescaped, unlike in identityTable; the JSON writer does its own quoting.
    for (const auto &[name, value] : fields)
        object.insert(name, value);
    return object;
}

QByteArray comparisonTable(const QList<ComparedRow> &rows)
{
    QList<QStringList> lines{{QStringLiteral("COMMAND"), QStringLiteral("MODEM"), QStringLiteral("FILE"),
                              QStringLiteral("DEFAULT"), QStringLiteral("STATE")}};
    int differing = 0;
    for (const ComparedRow &row : rows) {
        // Read-only rows are left out along with equal ones, so they do not count as differing.
        // The total below still includes them: of 10 rows with 7 Same and 1 ReadOnly, the last
        // line says "2 of 10 settings differ."
        if (row.comparison == Comparison::Same || row.comparison == Comparison::ReadOnly)
            continue;
        ++differing;
        lines.append({escapedForDisplay(rowKey(row.submenu, row.command)), shownValue(row.modemValue),
                      shownValue(row.fileValue), row.defaultValue.value_or(QStringLiteral("-")),
                      comparisonText(row.comparison)});
    }
    if (differing == 0)
        return QByteArrayLiteral("The modem holds the file's settings.\n");
    return columns(lines) + QStringLiteral("%1 of %2 settings differ.\n").arg(differing).arg(rows.size()).toUtf8();
}

// The verdict is the caller's and is not worked out from the rows. Rows that comparisonTable
// leaves out are listed here with their state.
QByteArray comparisonJson(const QList<ComparedRow> &rows, bool match)
{
    QJsonArray list;
    for (const ComparedRow &row : rows) {
        list.append(QJsonObject{{QStringLiteral("submenu"), row.submenu},
                                {QStringLiteral("command"), row.command},
                                {QStringLiteral("modem"), optionalJson(row.modemValue)},
                                {QStringLiteral("file"), optionalJson(row.fileValue)},
                                {QStringLiteral("default"), optionalJson(row.defaultValue)},
                                {QStringLiteral("state"), comparisonText(row.comparison)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("equal"), match}, {QStringLiteral("rows"), list}})
        .toJson(QJsonDocument::Indented);
}

} // namespace z7::cli
