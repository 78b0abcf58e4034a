#pragma once

#include <QString>

namespace z7 {

// Lines of fields separated by ";", each field in double quotes with the
// quotes inside it doubled: the grammar of set files and of the program's
// own resource tables.

// Where a field that starts at `start` ends; its text lies between `from`
// and `to`.
struct FieldSpan
{
    qsizetype from;
    qsizetype to;
    qsizetype next;   // where the following field starts; past the line when none follows
};
FieldSpan quotedFieldAt(const QString &line, qsizetype start);

QString undoubledQuotes(const QString &field);
QString doubledQuotes(const QString &text);

// One field: trimmed, inner double quotes doubled (a last one excepted),
// enclosed in double quotes, joined to the line with ";".
void csvAppendField(const QString &field, QString &line);
// Field n of a line, counted from 0; empty when the line has no such field.
QString csvField(int n, const QString &line);

} // namespace z7
