/*
 * Decides whether a set of parameter rows may go to a modem and builds the commands for it. The
 * RowChecker constructor turns the description lines into a table by command; check() takes the
 * rows in order through that table and sorts them into commands, bad and skipped, with
 * valueProblem() and unknownCommandReason() wording the refusals. One bad row empties the command
 * list, so a caller gets the commands of the whole set or none. RowCheck then turns the outcome
 * into texts for the operator and the engine.
 */
#include "params/rowcheck.h"

#include "core/modeltable.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "symbols/aprssymbol.h"

#include <QRegularExpression>

#include <algorithm>

#include <optional>

namespace z7 {

namespace {
constexpr qsizetype shownLength = 40;       // of a command or value in a reason
constexpr qsizetype refusalRowsListed = 20;

// These names are compared exactly with the description's astrKeyName, so a spelling that differs
// from the table silently switches off the extra rule tied to it. For quotedCommand that also
// drops the quotes check() adds.
const QByteArray quotedCommand = "OFFMessage";
const QByteArray passKeyCommand = "BT PASSKEY";
const QByteArray baudCommand = "PACket Baud";
const QByteArray symbolCommand = "PACket APRS SYmbol";
const QStringList baudValues = {QStringLiteral("1200"), QStringLiteral("9600"), QStringLiteral("r300"),
                                QStringLiteral("r600")};

// A text from the row, safe to show and short enough for one line.
QString shown(const QString &text)
{
    // Escaped first and cut afterwards, so the limit counts what is displayed: 50 characters after
    // escaping become the first 40 and three dots.
    const QString safe = escapedForDisplay(text);
    return safe.size() > shownLength ? safe.left(shownLength) + QStringLiteral("...") : safe;
}

QString controlName(char16_t c)
{
    switch (c) {
    case 0x00: return QStringLiteral("NUL");
    case 0x07: return QStringLiteral("BEL");
    case 0x08: return QStringLiteral("BS (backspace)");
    case 0x09: return QStringLiteral("TAB");
    case 0x0A: return QStringLiteral("LF (line feed)");
    case 0x0D: return QStringLiteral("CR (carriage return)");
    case 0x1B: return QStringLiteral("ESC");
    case 0x7F: return QStringLiteral("DEL");
    default: return QStringLiteral("the control character 0x%1").arg(static_cast<unsigned>(c), 2, 16, QLatin1Char('0'));
    }
}

// Why a text cannot go to the modem as it stands, or nothing: only printable
// ASCII goes, so no byte of it can start, end or change a command.
std::optional<QString> unprintable(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x20 && c <= 0x7E)
            continue;
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            return QStringLiteral("%1, a control character").arg(controlName(c));
        // A character above U+FFFF takes two UTF-16 units, which are cut out together: the pair
        // D83D DE00 is reported as U+1F600. A high surrogate at the very end of the text is taken
        // alone.
        const qsizetype units = QChar::isHighSurrogate(c) && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        const QString code = QStringLiteral("U+%1").arg(character.toUcs4().value(0), 4, 16, QLatin1Char('0')).toUpper();
        if (c > 0xFF)
            return QStringLiteral("\"%1\" (%2), a character without an 8-bit code").arg(escapedForDisplay(character), code);
        return QStringLiteral("\"%1\" (%2), which is not ASCII").arg(escapedForDisplay(character), code);
    }
    return std::nullopt;
}

// A decimal whole number, as a range or a choice takes it.
std::optional<qint64> wholeNumber(const QString &text)
{
    // At most 15 digits keep the number well inside qint64, so toLongLong() cannot overflow. An
    // empty text, a plus sign, a blank or a decimal point does not match.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]{1,15}$"));
    if (!number.match(text).hasMatch())
        return std::nullopt;
    return text.toLongLong();
}

// The choices the help text lists ("<cr>0: Off<cr>1: Own link only"), by number.
QStringList choicesOf(const TParaData &data)
{
    static const QRegularExpression choice(QStringLiteral("^\\s*(-?[0-9]+)\\s*:\\s*(.*)$"));
    QStringList choices;
    const QStringList parts = fromModem(data.astrInfo).split(QStringLiteral("<cr>"));
    // Part 0 is whatever stands before the first separator, so it is no choice. The example above
    // splits into an empty part, "0: Off" and "1: Own link only", which gives "0 (Off)" and "1
    // (Own link only)". Parts without a number and a colon are passed over.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QRegularExpressionMatch match = choice.match(parts[i]);
        if (match.hasMatch())
            choices.append(QStringLiteral("%1 (%2)").arg(match.captured(1), shown(match.captured(2).trimmed())));
    }
    return choices;
}

QString unitSuffix(const TParaData &data)
{
    // The blank belongs to the suffix, so a setting without a unit leaves no gap after its range.
    return data.astrUnit.isEmpty() ? QString() : u' ' + escapedForDisplay(fromModem(data.astrUnit));
}

QString modelName(quint8 type)
{
    const ModelInfo *model = modelOfType(type);
    return model ? QStringLiteral("the ") + QLatin1String(model->name) : QStringLiteral("this modem");
}
} // namespace

QString NamedRow::label() const
{
    const QString what = command.isEmpty() ? QStringLiteral("no command") : command;
    return line > 0 ? QStringLiteral("line %1 (%2)").arg(line).arg(what) : QStringLiteral("row %1 (%2)").arg(position).arg(what);
}

QStringList RowCheck::commandTexts() const
{
    QStringList texts;
    texts.reserve(commands.size());
    for (const QByteArray &command : commands)
        texts.append(fromModem(command));
    return texts;
}

QString RowCheck::refusalText() const
{
    if (bad.isEmpty())
        return {};
    QString text = bad.size() == 1 ? QStringLiteral("1 row cannot be written")
                                   : QStringLiteral("%1 rows cannot be written").arg(bad.size());
    text += QStringLiteral(", so none of the parameters was sent:");
    // With 23 bad rows the first 20 are listed and the last line says "... and 3 more"; with
    // exactly 20 that line is left out.
    for (qsizetype i = 0; i < bad.size() && i < refusalRowsListed; ++i)
        text += QStringLiteral("\n\r%1: %2").arg(bad[i].label(), bad[i].reason);
    if (bad.size() > refusalRowsListed)
        text += QStringLiteral("\n\r... and %1 more").arg(bad.size() - refusalRowsListed);
    return text;
}

QStringList RowCheck::skippedLines() const
{
    QStringList lines;
    for (const NamedRow &row : skipped)
        lines.append(QStringLiteral("%1 is not written: %2").arg(row.label(), row.reason));
    return lines;
}

// The index is kept by reference for unknownCommandReason(), so it must outlive the checker.
RowChecker::RowChecker(const DescriptionIndex &index, quint8 modemType)
    : m_index(index)
    , m_modemType(modemType)
{
    for (const QString &line : index.lines()) {
        const qsizetype semicolon = line.indexOf(u';');
        if (semicolon < 0)
            continue;
        const QString command = line.left(semicolon).trimmed();
        // A command that stands on several lines keeps the data of the first one.
        if (command.isEmpty() || m_settings.contains(command))
            continue;
        // Each line read on its own: a setting is found by its whole command only.
        const QByteArray bytes = toModem(line);
        // Settings of other models are stored too, with forModel false, so check() can skip such a
        // row instead of calling its command unknown.
        m_settings.insert(command, {DescriptionIndex({bytes}).getParameterData(toModem(command)),
                                    getParameterForModem(bytes, modemType)});
    }
}

QString RowChecker::unknownCommandReason(const QString &command) const
{
    // The exact lookup has already failed, so a match here differs in case alone. It comes before
    // the lookup by beginning, so that a complete command in the wrong case is answered with its
    // right spelling.
    for (auto it = m_settings.cbegin(); it != m_settings.cend(); ++it) {
        if (it.key().compare(command, Qt::CaseInsensitive) == 0)
            return QStringLiteral("the setting is spelt \"%1\"").arg(it.key());
    }
    const QByteArray longer = m_index.getParameterData(toModem(command)).astrKeyName;
    if (!longer.isEmpty())
        return QStringLiteral("\"%1\" is only the beginning of a setting (\"%2\"); give the whole command")
            .arg(shown(command), fromModem(longer));
    return QStringLiteral("no setting has the command \"%1\"").arg(shown(command));
}

QString RowChecker::valueProblem(const TParaData &data, const QString &value) const
{
    // Done first for every kind, so the cases below see printable ASCII only and a character count
    // is also a byte count.
    if (const std::optional<QString> problem = unprintable(value))
        return QStringLiteral("the value holds %1; only printable ASCII is sent").arg(*problem);
    switch (data.ptype) {
    case ptBol:
        if (value != u"0" && value != u"1")
            return QStringLiteral("a switch takes 0 (off) or 1 (on), not \"%1\"").arg(shown(value));
        return {};
    case ptInt: {
        const std::optional<qint64> number = wholeNumber(value);
        if (!number)
            return QStringLiteral("takes a whole number from %1 to %2%3, not \"%4\"")
                .arg(data.intMin)
                .arg(data.intMax)
                .arg(unitSuffix(data), shown(value));
        if (*number < data.intMin || *number > data.intMax)
            return QStringLiteral("%1 is outside the range %2 to %3%4")
                .arg(*number)
                .arg(data.intMin)
                .arg(data.intMax)
                .arg(unitSuffix(data));
        return {};
    }
    case ptRad: {
        const std::optional<qint64> number = wholeNumber(value);
        // The range alone decides. The choices from the help text only word the refusal, and the
        // plain range stands in when the help text lists none.
        if (number && *number >= data.intMin && *number <= data.intMax)
            return {};
        const QStringList choices = choicesOf(data);
        const QString offered = choices.isEmpty() ? QStringLiteral("a number from %1 to %2").arg(data.intMin).arg(data.intMax)
                                                  : choices.join(QStringLiteral(", "));
        return QStringLiteral("\"%1\" is not one of its choices: %2").arg(shown(value), offered);
    }
    case ptStr: {
        const QByteArray &command = data.astrKeyName;
        if (command == quotedCommand && value.contains(u'"'))
            return QStringLiteral("the value holds a double quote (\"), which would end the quoted text early");
        // The limits apply to the text without the quotes check() adds: with an intMax of 20, a
        // quoted text of 20 characters passes and takes 22 on the line.
        if (value.size() < data.intMin || value.size() > data.intMax) {
            const QString allowed = data.intMin > 0 ? QStringLiteral("%1 to %2").arg(data.intMin).arg(data.intMax)
                                                    : QStringLiteral("at most %1").arg(data.intMax);
            return QStringLiteral("the value has %1 characters; it takes %2").arg(value.size()).arg(allowed);
        }
        // all_of holds for an empty text, so the length limits above decide whether a pass key may
        // be empty.
        if (command == passKeyCommand && !std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return QStringLiteral("a pass key is made of the digits 0 to 9 only");
        // Case is ignored here and the value is sent as the row spells it, so "R300" passes and
        // goes out as "R300".
        if (command == baudCommand && !baudValues.contains(value, Qt::CaseInsensitive))
            return QStringLiteral("\"%1\" is not a baud rate of the modem: it takes %2").arg(shown(value), baudValues.join(QStringLiteral(", ")));
        if (command == symbolCommand && !isSymbolSetting(value))
            return QStringLiteral("\"%1\" is not an APRS symbol: a number 1 to 94, \"a\" before it for the alternate table, "
                                  "and after an alternate one a blank and an overlay character (0-9, A-Z)")
                .arg(shown(value));
        return {};
    }
    // check() skips rows of these two kinds before it asks about their value.
    case ptNil:
    case ptInf:
        break;
    }
    return {};
}

RowCheck RowChecker::check(const QList<ParameterRow> &rows) const
{
    RowCheck result;
    QHash<QString, QString> firstOf;   // command -> where it was first set
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ParameterRow &row = rows[i];
        const QString command = rowKey(row.submenu, row.command);
        NamedRow named{row.line, static_cast<int>(i + 1), shown(command), QString()};
        // Copies this row into the bad list but does not leave the loop pass, so each use needs a
        // continue after it; without one the row would be judged further and could be listed
        // twice.
        const auto refuse = [&](const QString &reason) {
            named.reason = reason;
            result.bad.append(named);
        };
        // Comes before the lookup so that a stray character is named as such and not reported as
        // an unknown command.
        if (const std::optional<QString> problem = unprintable(command)) {
            refuse(QStringLiteral("the command holds %1").arg(*problem));
            continue;
        }
        const auto setting = m_settings.constFind(command);
        if (setting == m_settings.cend()) {
            refuse(unknownCommandReason(command));
            continue;
        }
        const TParaData &data = setting->data;
        // Stands before the duplicate check and the value check, so a row that is not sent anyway
        // cannot refuse the set, even when it is repeated or holds an odd value.
        if (!setting->forModel || data.ptype == ptInf || data.ptype == ptNil) {
            named.reason = !setting->forModel  ? QStringLiteral("%1 has no such setting").arg(modelName(m_modemType))
                           : data.ptype == ptInf ? QStringLiteral("it is read only")
                                                 : QStringLiteral("its description names no kind of value");
            result.skipped.append(named);
            continue;
        }
        if (const auto first = firstOf.constFind(command); first != firstOf.cend()) {
            refuse(QStringLiteral("the setting is given twice (first on %1)").arg(*first));
            continue;
        }
        firstOf.insert(command, row.line > 0 ? QStringLiteral("line %1").arg(row.line) : QStringLiteral("row %1").arg(i + 1));
        if (const QString problem = valueProblem(data, row.value); !problem.isEmpty()) {
            refuse(problem);
            continue;
        }
        // For the quoted command the value Back soon is sent as OFFMessage "Back soon". Both parts
        // have passed unprintable() by now, so toLatin1() loses no character.
        const QString value = data.astrKeyName == quotedCommand ? u'"' + row.value + u'"' : row.value;
        result.commands.append((command + u' ' + value).toLatin1());
    }
    // The loop goes on after a bad row so that one message can name them all; the commands
    // gathered on the way are dropped here.
    if (result.refused())
        result.commands.clear();
    return result;
}

RowCheck checkRows(const DescriptionIndex &index, quint8 modemType, const QList<ParameterRow> &rows)
{
    return RowChecker(index, modemType).check(rows);
}

} // namespace z7
