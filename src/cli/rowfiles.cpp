/*
 * Reads and writes parameter rows in the format that the file's name selects. Set files go to
 * loadSetFile and saveSetFile with the seed; JSON and CSV pass through readTextFile and the
 * converters of rowformats on the way in, and through savePrivateBytes on the way out. Failures
 * come back as text, and a FileError thrown while saving is turned into such a text too.
 */
#include "cli/rowfiles.h"

#include "core/fileutil.h"
#include "params/setfile.h"

#include <QFile>
#include <QFileInfo>

namespace z7::cli {

namespace {
struct TextFile
{
    QByteArray bytes;
    QString error;
};

TextFile readTextFile(const QString &fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return {{}, QStringLiteral("%1 does not exist").arg(fileName)};
    if (!info.isFile())
        return {{}, QStringLiteral("%1 is not a plain file").arg(fileName)};
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, QStringLiteral("%1 cannot be read: %2").arg(fileName, file.errorString())};
    // One byte past the limit is asked for, so a file of exactly maxSetFileSize bytes passes and a
    // longer one shows itself without being read whole.
    QByteArray bytes = file.read(maxSetFileSize + 1);
    if (bytes.size() > maxSetFileSize)
        return {{}, QStringLiteral("%1 is larger than %2 bytes").arg(fileName).arg(maxSetFileSize)};
    return {bytes, QString()};
}
} // namespace

RowsRead readRowsFile(const QString &fileName, quint64 seed)
{
    const RowsFileKind kind = rowsFileKind(fileName);
    if (kind == RowsFileKind::Set) {
        SetFileLoad loaded = loadSetFile(fileName, seed);
        RowsRead result;
        // Some of its texts do not name the file.
        result.error = loaded.error.isEmpty() || loaded.error.contains(fileName) ? loaded.error : fileName + QStringLiteral(": ") + loaded.error;
        result.rows = std::move(loaded.rows);
        result.model = modelOfSetFileName(fileName);
        return result;
    }
    const TextFile file = readTextFile(fileName);
    if (!file.error.isEmpty())
        return {{}, nullptr, file.error};
    RowsRead result = kind == RowsFileKind::Json ? rowsFromJson(file.bytes) : rowsFromCsv(file.bytes);
    // Good syntax is not enough: a CSV file with just its header line ends here as an error.
    if (result.error.isEmpty() && result.rows.isEmpty())
        result.error = QStringLiteral("holds no parameters");
    if (!result.error.isEmpty()) {
        // The converters word their errors to follow the file name, as in "a.csv holds no
        // parameters".
        result.error = fileName + u' ' + result.error;
        result.rows.clear();
    }
    return result;
}

QString writeRowsFile(const QString &fileName, const QList<ParameterRow> &rows, const ModelInfo *model, quint64 seed)
{
    const RowsFileKind kind = rowsFileKind(fileName);
    if (kind == RowsFileKind::Set)
        return saveSetFile(rows, fileName, seed);
    try {
        savePrivateBytes(kind == RowsFileKind::Json ? rowsJson(rows, model) : rowsCsv(rows), fileName);
    } catch (const FileError &error) {
        return error.message();
    }
    return QString();
}

} // namespace z7::cli
