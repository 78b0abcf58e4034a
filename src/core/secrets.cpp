/*
 * Keeps keys out of displayed text and checks an AES key before it is sent. maskedSecrets first
 * collects the position and text of each key that follows a key word, then rebuilds the text with
 * a marker in their place. aesKeyRefusal stops at the first unsuitable character and describes it
 * by position, without quoting the key.
 */
#include "core/secrets.h"

#include <QRegularExpression>
#include <QStringList>

namespace z7 {

namespace {
// Shorter keys are hidden only after their key word; replacing one or two characters everywhere
// would garble unrelated text.
constexpr qsizetype shortestKeyMaskedEverywhere = 4;

QString marker()
{
    return QString::fromUtf16(maskedMarker);
}
} // namespace

QString maskedSecrets(const QString &text)
{
    static const QRegularExpression keyWord(QStringLiteral("(PASSKEY|AESKEY|BLUETOOTH KEY)[ \\t:=]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    struct Span
    {
        qsizetype from;
        qsizetype to;
    };
    QList<Span> hidden;
    QStringList keys;
    for (QRegularExpressionMatchIterator it = keyWord.globalMatch(text); it.hasNext();) {
        const qsizetype start = it.next().capturedEnd();
        // In "AESKEY a PASSKEY b" the first span already runs to the end of the line, so the
        // second match is skipped and the spans never overlap.
        if (!hidden.isEmpty() && start < hidden.last().to)
            continue;   // inside a key already hidden
        qsizetype end = start;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (end > start && (text[end - 1] == u'\'' || text[end - 1] == u'"'))
            --end;   // the quote that closes what the message quotes
        const QString key = text.mid(start, end - start).trimmed();
        if (key.isEmpty())
            continue;
        hidden.append({start, end});
        keys.append(key);
        // Also catches a text that repeats only the part before the blank. The full key is added
        // first so that it is replaced first; otherwise "abcd efgh" would lose "abcd" and leave
        // "efgh" readable.
        if (const QString firstWord = key.section(u' ', 0, 0); firstWord != key)
            keys.append(firstWord);
    }
    // The text between the hidden keys, with the keys hidden wherever else they stand.
    const auto rest = [&](qsizetype from, qsizetype to) {
        QString part = text.mid(from, to - from);
        for (const QString &key : std::as_const(keys)) {
            if (key.size() >= shortestKeyMaskedEverywhere)
                part.replace(key, marker());
        }
        return part;
    };
    QString out;
    qsizetype done = 0;
    for (const Span &span : std::as_const(hidden)) {
        // With "PASSKEY=1234" the span is 8 to 12: the text before it is copied, the marker is
        // added, and copying resumes at 12.
        out += rest(done, span.from) + marker();
        done = span.to;
    }
    return out + rest(done, text.size());
}

QString aesKeyRefusal(const QString &key)
{
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key.at(i).unicode();
        // Covers the codes below 0x20, DEL and 0x80 to 0x9F; 0xA0 to 0xFF pass as ordinary Latin-1
        // characters.
        const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        if (!control && c <= 0xFF)
            continue;
        const QString what = control ? QStringLiteral("a control character (code %1)").arg(static_cast<unsigned>(c))
                                     : QStringLiteral("a character without an 8-bit code");
        const QString why = control ? QStringLiteral("what follows it would reach the modem as a command of its own")
                                    : QStringLiteral("the modem takes one byte per character");
        // Positions count from 1: a line feed between "ab" and "cd" is reported as code 10 at
        // character 3 of 5.
        return QStringLiteral("The AES key holds %1 at character %2 of %3, so nothing was sent: %4. Copy the key "
                              "alone, on one line.")
            .arg(what)
            .arg(i + 1)
            .arg(key.size())
            .arg(why);
    }
    return {};
}

} // namespace z7
