#pragma once

#include "core/error.h"

#include <QString>
#include <QStringList>

namespace z7 {

// Raised by file routines on input/output errors; what() holds the system's text.
class FileError : public Error
{
public:
    using Error::Error;
};

// Creates every missing folder of an absolute path from the root down.
// False at the first failure other than "already exists".
bool forcePath(const QString &path);

// Deletes the file when it exists; failures are ignored.
void deleteFileIfExists(const QString &fileName);

// Appends folder + name for every entry of folder matching mask (files and
// folders alike, "." and ".." excepted), in the file system's order.
void findFilesToList(const QString &folder, const QString &mask, QStringList *list);

// Writes the low 8 bits of every character, nothing added. Throws FileError.
void saveTextAsBytes(const QString &text, const QString &fileName);

// Writes bytes to a file, replacing it only once everything was written.
// Throws FileError.
void saveBytes(const QByteArray &bytes, const QString &fileName);

} // namespace z7
