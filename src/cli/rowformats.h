#pragma once

#include "cli/options.h"
#include "core/modeltable.h"
#include "modemcmd/modemdata.h"
#include "params/compare.h"
#include "params/parametertable.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace z7::cli {

// The formats rows are kept in besides set files, and the texts z7cli shows.

// "COMMAND  VALUE" lines, aligned, for people.
QByteArray rowsTable(const QList<ParameterRow> &rows);
// {"model": ..., "parameters": [{"submenu", "command", "option", "value"}, ...]}; no model: null.
QByteArray rowsJson(const QList<ParameterRow> &rows, const ModelInfo *model);
// A header line "submenu,command,option,value", then one line per row (RFC 4180 quoting).
QByteArray rowsCsv(const QList<ParameterRow> &rows);

struct RowsRead
{
    QList<ParameterRow> rows;
    const ModelInfo *model = nullptr;   // when the data names one
    QString error;                      // empty when the rows are good
};
RowsRead rowsFromJson(const QByteArray &bytes);
RowsRead rowsFromCsv(const QByteArray &bytes);

// The kind of a rows file by its name: ".json", ".csv", else a set file.
enum class RowsFileKind { Set, Json, Csv };
RowsFileKind rowsFileKind(const QString &fileName);
// The model whose set-file extension the name ends with; none for ".set" and others.
const ModelInfo *modelOfSetFileName(const QString &fileName);
// A model by its name ("KR-330") or letter ("H").
const ModelInfo *modelOfText(const QString &text);

// The modem's identity, one named field each.
QList<QPair<QString, QString>> identityFields(const TModemData &data, const QString &link);
QByteArray identityTable(const QList<QPair<QString, QString>> &fields);
QJsonObject identityJson(const QList<QPair<QString, QString>> &fields);

// The comparison for people (only what is not the same) and for scripts (every row).
QByteArray comparisonTable(const QList<ComparedRow> &rows);
QByteArray comparisonJson(const QList<ComparedRow> &rows, bool match);

} // namespace z7::cli
