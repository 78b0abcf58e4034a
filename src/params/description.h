#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace z7 {

// The kind of value a parameter holds.
enum TParaType : quint8 { ptNil = 0, ptInf = 1, ptBol = 2, ptRad = 3, ptInt = 4, ptStr = 5 };

// One parameter's description and value. Texts are modem text.
struct TParaData
{
    QByteArray astrKeyName;     // the command words of the description line
    QByteArray astrParaValue;   // the value as shown in the table; never set by the lookup
    QByteArray astrInfo;        // help text with "<cr>" marks
    QByteArray astrUnit;
    TParaType ptype = ptNil;
    qint32 intMin = 0;
    qint32 intMax = 0;
    qint32 intDef = 0;
};

// The lines of the built-in parameter description table, as stored.
QList<QByteArray> builtInDescriptionTable();

// The description lines of a table: trimmed, without comments and empty
// lines, up to the line holding "-EOF-", in table order.
QList<QByteArray> descriptionLines(const QList<QByteArray> &table);

// The sorted description index (strlCmdInfo). Lines sort case-insensitively
// by character code, so a blank sorts before every letter and digit and a
// command's own line comes before longer commands beginning with the same
// words, whatever the locale. Lookups compare case-sensitively.
class DescriptionIndex
{
public:
    DescriptionIndex() = default;
    explicit DescriptionIndex(const QList<QByteArray> &table);   // BuildDescriptionIndex

    const QStringList &lines() const { return m_lines; }

    // The description of a command; the empty description when no line of
    // the index begins with it. The value field is the caller's.
    TParaData getParameterData(const QByteArray &command, const QByteArray &value = QByteArray()) const;

private:
    QStringList m_lines;
};

// The built-in table and its index, as the program keeps them.
struct ParameterDescriptions
{
    QList<QByteArray> table = builtInDescriptionTable();
    DescriptionIndex index{table};
};

// True when a description line's type mask names the model type
// (8 KR-330: bit 40, 9 KR-320: bit 20, 10 KR-310: bit 80).
bool getParameterForModem(const QByteArray &line, quint8 modemType);

// The bare commands to query for a model type, in table order.
QList<QByteArray> commandsForModem(const QList<QByteArray> &table, quint8 modemType);

// The two cells a command is shown in, and the command they stand for.
QString submenuText(const QString &command);
QString commandText(const QString &command);
QString rowKey(const QString &submenu, const QString &command);

// The bare value of a modem answer to a command (prompts, names, units and
// comments removed; ON/OFF of a switch as 1/0; the PACket Baud forms mapped).
QByteArray extractAnswerValue(const DescriptionIndex &index, const QByteArray &command, const QByteArray &answer);
QByteArray cleanAnswerValue(const QByteArray &line);

// The command of the table that an answer names in front of its value when
// that is another one than the command sent ("ANotch: ON" to "Listen"), as
// the table spells it. Words of the text sent ("MYcall" for "PACket MYcall",
// or the command of a setting) are its own name. Empty when the answer names
// no other command: a name the table does not know ("Bluetooth passkey")
// tells nothing.
QByteArray otherCommandNamed(const DescriptionIndex &index, const QByteArray &sent, const QByteArray &answer);

} // namespace z7
