#pragma once

#include "core/quotedfields.h"

#include "params/parametertable.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace z7 {

// The seed of the set-file key stream: files are exchangeable between
// installations with the same seed (settings.ini [MDM] SetSeed, hexadecimal).
inline constexpr quint64 defaultSetFileSeed = 0x6A09E667F3BCC908ULL;

// The largest set file that is read or written. A full set of the largest
// model is a few kilobytes; a larger file is refused before it is read.
inline constexpr qint64 maxSetFileSize = 1024 * 1024;

// The 64-bit shift register whose low byte, after eight steps, scrambles
// each byte of a set file.
class KeyStream
{
public:
    explicit KeyStream(quint64 seed) { seedScrambler(seed); }
    void seedScrambler(quint64 seed) { m_register = seed; }
    quint8 nextKeyByte();
    QByteArray scramble(QByteArray bytes);   // the same operation unscrambles

private:
    quint64 m_register = 0;
};

// A row from a set-file line of exactly four quoted fields, each written as
// csvAppendField writes it (so the row saves back to the same line); the
// last one runs to the line's closing quote. Nothing for any other line.
std::optional<ParameterRow> readSetFileLine(const QString &line);

// Why the rows cannot be saved so that they load back (naming the first row
// that cannot: a line break, a character outside Latin-1, or a double quote
// before a semicolon outside the Value; or a file larger than
// maxSetFileSize), or empty when they can. Cells come back trimmed of blanks
// and control characters at both ends.
QString setFileRefusal(const QList<ParameterRow> &rows);

// The plain text of a table (before scrambling): one line per row, CR LF after each.
QByteArray setFileText(const QList<ParameterRow> &rows);

// Writes `input` combined with the key stream into `output`; a missing input
// gives "Input Datei nicht gefunden..." (returned as the error text).
// Returns the error text, empty on success.
QString scrambleFile(const QString &input, const QString &output, quint64 seed);

// Saves the rows scrambled; the file is replaced only once it is written
// whole. Returns the error text (setFileRefusal's first, before anything is
// written), empty on success.
QString saveSetFile(const QList<ParameterRow> &rows, const QString &fileName, quint64 seed);

struct SetFileLoad
{
    QList<ParameterRow> rows;
    QString error;   // empty when the rows are good
};
// Reads, unscrambles and checks a set file in memory, one byte per
// character whatever its first bytes; nothing is written beside it. No rows
// are returned unless every line reads as a row (readSetFileLine). A file
// larger than maxSetFileSize, or one beginning with a byte-order mark, is
// refused.
SetFileLoad loadSetFile(const QString &fileName, quint64 seed);

// Dialog filter and default extension of a model type.
struct SetFileKind
{
    QString filter;
    QString extension;
};
SetFileKind setFileKind(quint8 modemType);

} // namespace z7
