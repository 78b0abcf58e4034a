/*
 * Converts APRS symbols between their forms: number, code character, table character, sheet cell
 * and setting text. The conversions rest on symbolCode and symbolNumber, which are inverses over
 * the valid range and return a null character or 0 outside it. Setting text is taken apart
 * leniently by parseSymbolValue, and isSymbolSetting gets its strictness by composing the parts
 * again and comparing. The name list is loaded on first use and kept.
 */
#include "symbols/aprssymbol.h"

#include "core/textutil.h"
#include "core/quotedfields.h"

#include <QFile>

#include <string_view>

// The name list is a resource of this static library; it must be registered by hand.
static void registerSymbolResource()
{
    // The macro declares a function in the enclosing scope, so it has to be used outside namespace
    // z7 to link.
    Q_INIT_RESOURCE(symbols);
}

namespace z7 {

namespace {
constexpr int firstCode = 33;   // "!"
// Matched by exact case: "W" takes an overlay, "w" does not.
constexpr char16_t overlaySymbols[] = u"#&0>AW^_acinsuv";

// Changes a to z only. QChar::toUpper would also turn the dotless "ı" into "I", which would then
// pass as an overlay character.
QChar asciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - u'a' + u'A') : c;
}
} // namespace

QChar symbolCode(int number)
{
    return isSymbolNumber(number) ? QChar(static_cast<char16_t>(number + firstCode - 1)) : QChar();
}

int symbolNumber(QChar code)
{
    // "!" is 33, giving 33 - 33 + 1 = 1, and "~" is 126, giving 94. A blank gives 0 and a null
    // character -32, so both end as 0.
    const int number = code.unicode() - firstCode + 1;
    return isSymbolNumber(number) ? number : 0;
}

bool isOverlayCharacter(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}

bool isTableCharacter(QChar c)
{
    return c == primaryTable || c == alternateTable || isOverlayCharacter(c);
}

bool takesOverlay(QChar code)
{
    return !code.isNull() && std::u16string_view(overlaySymbols).find(code.unicode()) != std::u16string_view::npos;
}

const QStringList &symbolNameLines()
{
    // Built once, on the first call. If the resource can't be opened, the empty list is kept and
    // symbolNames returns empty names.
    static const QStringList lines = [] {
        registerSymbolResource();
        QFile file(QStringLiteral(":/symbols/symbolnames.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList result = QString::fromLatin1(file.readAll()).split(u'\n');
        for (QString &line : result) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
        // Only empty lines at the end are dropped. One in the middle must stay, since a line's
        // position is its symbol's number.
        while (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }();
    return lines;
}

SymbolNames symbolNames(int number)
{
    const QStringList &lines = symbolNameLines();
    if (!isSymbolNumber(number) || number > lines.size())
        return {};
    const QString &line = lines.at(number - 1);
    return {csvField(0, line), csvField(1, line)};
}

// Table "5" with code "#" gives the alternate "#" cell with "5" over it; with "-", which takes no
// overlay, it gives the primary "~" cell.
SymbolCell symbolCell(QChar table, QChar code)
{
    if (symbolNumber(code) == 0)
        return {};
    if (table == primaryTable)
        return {SymbolCell::Primary, code, QChar()};
    if (table == alternateTable)
        return {SymbolCell::Alternate, code, QChar()};
    if (!isOverlayCharacter(table))
        return {};
    if (takesOverlay(code))
        return {SymbolCell::Alternate, code, table};
    return {SymbolCell::Primary, symbolCode(symbolCount), QChar()};
}

bool SymbolValue::isShowable() const
{
    return number && isSymbolNumber(*number) && (!table || isTableCharacter(*table));
}

// "a13 x" becomes "A13 X"; the "A" sets alternate, "13" is the number, and removing it with its
// blank leaves "X" as the table. With no blank, as in "13", the removal is capped at the text's
// length. Further characters after the table are ignored here.
SymbolValue parseSymbolValue(const QString &value)
{
    QString v;
    v.reserve(value.size());
    for (QChar c : value)
        v.append(asciiUpper(c));

    SymbolValue result;
    if (v.startsWith(u'A')) {
        result.alternate = true;
        v.remove(0, 1);
    }
    // The number runs up to the first blank; the blank goes with it.
    const qsizetype blank = v.indexOf(u' ');
    const qsizetype end = blank < 0 ? v.size() : blank;
    if (end > 0) {
        result.number = leadingInteger(v.left(end));
        v.remove(0, std::min(end + 1, v.size()));
    }
    if (!v.isEmpty())
        result.table = v.front();
    return result;
}

QString composeSymbolValue(bool alternate, int number, QChar table)
{
    QString value = alternate ? QStringLiteral("a") : QString();
    value += QString::number(number);
    if (alternate && table != alternateTable) {
        value += u' ';
        value += table;
    }
    return value;
}

bool isSymbolSetting(const QString &value)
{
    const SymbolValue parsed = parseSymbolValue(value);
    // This also ensures that a number is present before it is dereferenced below.
    if (!parsed.isShowable() || (parsed.table && !parsed.alternate))
        return false;
    // Text the parser skipped shows up as a difference: "a13 XY" composes to "a13 X" and is
    // refused. So is "a13 \", because the default table is not written out.
    return composeSymbolValue(parsed.alternate, *parsed.number, parsed.table.value_or(alternateTable))
               .compare(value, Qt::CaseInsensitive)
           == 0;
}

bool acceptsCodeKey(QChar typed)
{
    return symbolNumber(typed) != 0;
}

QChar tableKey(QChar typed)
{
    const QChar upper = asciiUpper(typed);
    // "x" gives "X" and "7" stays, but "/" becomes "\" although it is a table character.
    return upper == alternateTable || isOverlayCharacter(upper) ? upper : alternateTable;
}

} // namespace z7
