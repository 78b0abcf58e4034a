#pragma once

#include "cli/rowformats.h"

namespace z7::cli {

// Reads the rows of a set file (unscrambled with `seed`), a JSON or a CSV
// file, by the name's extension; at most maxSetFileSize bytes, from a plain
// file. A set file's model comes from its extension.
RowsRead readRowsFile(const QString &fileName, quint64 seed);

// Writes rows as the name's extension says; a file is replaced only once
// written whole. The error text, empty on success.
QString writeRowsFile(const QString &fileName, const QList<ParameterRow> &rows, const ModelInfo *model, quint64 seed);

} // namespace z7::cli
