/*
 * Checks, trims, escapes and parses short texts for the rest of the program. The functions share
 * no state: each works on its arguments alone, and only replaceAllText changes one of the caller's
 * in place. Both trimControls overloads run through one template, and indexOfPrefix leans on
 * trimControls to spot a blank prefix.
 */
#include "core/textutil.h"

#include <limits>

namespace z7 {

QString nowStampText(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyMMddHHmmss"));
}

bool isIntegerText(const QString &text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    if (i == text.size())
        return false;
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return false;
    }
    bool ok = false;
    // Parsed in 64 bits so that 2147483648 converts and then falls to the range check; far longer
    // digit runs fail through ok.
    const qlonglong value = text.toLongLong(&ok);
    return ok && value >= std::numeric_limits<qint32>::min()
           && value <= std::numeric_limits<qint32>::max();
}

void replaceAllText(const QByteArray &pattern, const QByteArray &replacement, QByteArray &text)
{
    // An empty pattern is found at position 0 of any text, so the loop would not end.
    if (pattern.isEmpty())
        return;
    // Starting over catches a match that a replacement has just formed: "aa" to "a" turns "aaaa"
    // into "a".
    for (qsizetype at = text.indexOf(pattern); at >= 0; at = text.indexOf(pattern))
        text.replace(at, pattern.size(), replacement);
}

QString textAfterSeparators(QString text, QChar separator, int count)
{
    for (int removed = 0; removed < count; ++removed) {
        const qsizetype at = text.indexOf(separator);
        if (at < 0)
            return {};
        text.remove(0, at + 1);
    }
    return text;
}

int indexOfPrefix(const QString &prefix, const QStringList &lines)
{
    if (trimControls(prefix).isEmpty())
        return -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(prefix, Qt::CaseSensitive))
            return static_cast<int>(i);
    }
    return -1;
}

QString printableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const unsigned c = ch.unicode() & 0xFFU;
        // Code 36 is "$", which opens the escapes, so it is escaped itself, as "[$24]".
        if ((c >= 32 && c <= 35) || (c >= 37 && c <= 127))
            out += ch;
        else
            out += QStringLiteral("[$%1]").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

namespace {
bool hiddenOrBidi(char16_t c)
{
    return c == 0x061C || c == 0x200B || (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}
} // namespace

QString escapedForDisplay(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            out += QStringLiteral("\\x%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0'));
        else if (hiddenOrBidi(c))
            out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}

namespace {
// Bounds of a text without the characters up to code 32 at either end.
template<typename Text, typename CodeAt>
Text trimmedBelow33(const Text &text, CodeAt codeAt)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && codeAt(text, begin) <= 32)
        ++begin;
    while (end > begin && codeAt(text, end - 1) <= 32)
        --end;
    return text.mid(begin, end - begin);
}
} // namespace

QString trimControls(const QString &text)
{
    return trimmedBelow33(text, [](const QString &t, qsizetype i) { return unsigned{t.at(i).unicode()}; });
}

QByteArray trimControls(const QByteArray &text)
{
    return trimmedBelow33(text, [](const QByteArray &t, qsizetype i) {
        // Through unsigned char a byte above 127 keeps its code, such as 233 for 0xE9, and is not
        // trimmed.
        return unsigned{static_cast<unsigned char>(t.at(i))};
    });
}

int leadingInteger(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Tested after each digit, so value stays far inside 64 bits however long the digits run.
        // "-2147483648" also leaves here, with the minimum as its result.
        if (value > std::numeric_limits<qint32>::max())
            return negative ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace z7
