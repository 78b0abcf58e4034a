#pragma once

#include "params/description.h"
#include "params/parametertable.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace z7 {

// A row the check names: where it stood, its command and why.
struct NamedRow
{
    int line = 0;       // its line in the file it came from; 0 when none
    int position = 0;   // its place among the rows checked, from 1
    QString command;    // as the row gives it, made safe to show
    QString reason;     // in words an operator understands

    // "line 7 (MYcall)", or "row 3 (MYcall)" for a row from no file.
    QString label() const;
};

// What the check of a set of rows decided, before the first byte is sent.
struct RowCheck
{
    // The setting commands to send, in row order, as the modem's bytes
    // (printable ASCII only; the link adds ESC and CR). Empty when refused.
    QList<QByteArray> commands;
    // Rows that refuse the whole set: nothing of it may be sent.
    QList<NamedRow> bad;
    // Rows that are not sent and do not refuse the set: settings this model
    // does not have, and read-only ones.
    QList<NamedRow> skipped;

    bool refused() const { return !bad.isEmpty(); }
    // The commands as the command-list engine takes them (one character a byte).
    QStringList commandTexts() const;
    // The message that refuses the set, naming every bad row (the first 20,
    // then how many more); empty when nothing refuses it.
    QString refusalText() const;
    // One line per skipped row, for the event log.
    QStringList skippedLines() const;
};

// Decides which rows go to a modem of a model type and as what bytes:
//  - the command must be a setting of the description exactly (spelling and
//    case; no beginning of one);
//  - the value must fit its kind: 0 or 1 for a switch, a whole number in the
//    range, one of the choices, a string of the allowed length (a pass key
//    of digits, a baud rate the modem knows, an APRS symbol);
//  - the value holds printable ASCII only (0x20-0x7E), and no double quote
//    where it is sent in double quotes;
//  - one setting appears once.
// Rows of settings the model does not have and read-only rows are listed as
// skipped. Any bad row refuses the set.
class RowChecker
{
public:
    RowChecker(const DescriptionIndex &index, quint8 modemType);

    RowCheck check(const QList<ParameterRow> &rows) const;

private:
    struct Setting
    {
        TParaData data;
        bool forModel = false;
    };

    QString unknownCommandReason(const QString &command) const;
    QString valueProblem(const TParaData &data, const QString &value) const;

    const DescriptionIndex &m_index;
    quint8 m_modemType;
    QHash<QString, Setting> m_settings;   // by the command as the table spells it
};

// The check a write runs in place of building its list from the rows.
RowCheck checkRows(const DescriptionIndex &index, quint8 modemType, const QList<ParameterRow> &rows);

} // namespace z7
