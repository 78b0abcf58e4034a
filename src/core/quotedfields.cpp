#include "core/quotedfields.h"

#include "core/textutil.h"

namespace z7 {

// Where a field that starts at `start` ends: a quoted field at the first
// double quote followed by ";" or by the end of the line, a plain one at the
// next ";". The text of the field lies between `from` and `to`.
FieldSpan quotedFieldAt(const QString &line, qsizetype start)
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
QString undoubledQuotes(const QString &field)
{
    const qsizetype length = field.size();
    QString text;
    text.reserve(length);
    for (qsizetype k = 0; k < length; ++k) {
        text += field[k];
        if (field[k] == u'"' && k + 1 < length - 1 && field[k + 1] == u'"')
            ++k;   // the second quote of a pair
    }
    return text;
}

// The inside of a quoted field as csvAppendField writes it: every double
// quote doubled except one that ends the text.
QString doubledQuotes(const QString &text)
{
    const qsizetype length = text.size();
    QString field;
    field.reserve(length + text.count(u'"'));
    for (qsizetype i = 0; i < length; ++i) {
        if (text[i] == u'"' && i + 1 < length)
            field += u'"';
        field += text[i];
    }
    return field;
}

void csvAppendField(const QString &field, QString &line)
{
    const QString quoted = u'"' + doubledQuotes(trimControls(field)) + u'"';
    line = line.isEmpty() ? quoted : line + u';' + quoted;
}

QString csvField(int n, const QString &lineText)
{
    const QString line = trimControls(lineText);
    qsizetype start = 0;
    for (int field = 0; field < n && start < line.size(); ++field)
        start = quotedFieldAt(line, start).next;
    if (start >= line.size())
        return {};
    const FieldSpan span = quotedFieldAt(line, start);
    return undoubledQuotes(line.mid(span.from, span.to - span.from));
}

} // namespace z7
