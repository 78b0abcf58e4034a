#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <optional>

namespace z7 {

// APRS map symbols as the modem's "PACket APRS SYmbol" setting holds them.
// A symbol is a table character and a code character from "!" to "~";
// symbols are numbered 1 to 94 (number = code - 32). The primary table is
// "/", the alternate table "\"; a digit or capital letter in the table
// position is an overlay on an alternate symbol.
inline constexpr int symbolCount = 94;
inline constexpr QChar primaryTable = u'/';
inline constexpr QChar alternateTable = u'\\';

inline bool isSymbolNumber(int number)
{
    return number >= 1 && number <= symbolCount;
}
QChar symbolCode(int number);     // the code character of a number 1..94, a null QChar otherwise
int symbolNumber(QChar code);     // 1..94 for "!".."~", 0 otherwise

bool isOverlayCharacter(QChar c);  // "0".."9", "A".."Z"
bool isTableCharacter(QChar c);    // "/", "\" or an overlay character
bool takesOverlay(QChar code);     // the alternate symbols that can carry an overlay

// The names of a symbol in both tables; empty where a table has no symbol.
struct SymbolNames
{
    QString primary;
    QString alternate;
};
SymbolNames symbolNames(int number);
// The built-in name list: 96 lines of quoted, ";"-separated fields.
const QStringList &symbolNameLines();

// Which sheet cell shows a symbol, and the character written over it.
struct SymbolCell
{
    enum Sheet { None, Primary, Alternate };
    Sheet sheet = None;
    QChar code;      // the cell's code character
    QChar overlay;   // null when nothing is written over it

    friend bool operator==(const SymbolCell &, const SymbolCell &) = default;
};
// "/" and "\" give their sheet's cell; an overlay character gives the
// alternate cell with the overlay when the symbol takes one and the primary
// "~" otherwise; any other table character (or code) gives no cell.
SymbolCell symbolCell(QChar table, QChar code);

// A setting value taken apart: "13", "a13", "a13 X" (case does not matter).
struct SymbolValue
{
    bool alternate = false;
    std::optional<int> number;    // the value's number, when it names one
    std::optional<QChar> table;   // the character after the number and its blank

    // True when the page can show the value: a number 1..94 and, when
    // given, a table character.
    bool isShowable() const;

    friend bool operator==(const SymbolValue &, const SymbolValue &) = default;
};
SymbolValue parseSymbolValue(const QString &value);

// "13", "a13" or "a13 X": the table character is written only for the
// alternate table and only when it is not "\".
QString composeSymbolValue(bool alternate, int number, QChar table);

// True when a setting value is a symbol as composeSymbolValue writes it
// (case does not matter): a number 1..94, "a" before it for the alternate
// table, and after an alternate one a blank and a table character.
bool isSymbolSetting(const QString &value);

// Key filters of the code and table edits: a code key passes when it is a
// printable character "!".."~"; a table key becomes itself (digits, "\"),
// its capital (ASCII letters) or "\" (anything else).
bool acceptsCodeKey(QChar typed);
QChar tableKey(QChar typed);

} // namespace z7
