#pragma once

#include <QString>
#include <QStringList>

namespace z7 {

// What unpacking a downloaded archive did.
struct ArchiveResult
{
    bool isZip = false;     // the file opened as a ZIP archive
    QString error;          // why it did not open, when it did not
    QStringList unpacked;   // full names of the files written, in archive order
    QStringList problems;   // "member: reason" for every member left out
};

// Unpacks every member of a ZIP archive into `folder` (which ends with
// "/"), in archive order, replacing files of the same name. Member names
// come from outside: only plain file names are unpacked; absolute names,
// drive letters, ".." segments, backslashes and names with a folder are
// refused and reported, folder members are passed over. Each file is
// written under a temporary name first, so a member that fails to unpack
// leaves nothing behind.
ArchiveResult unpackArchive(const QString &zipFile, const QString &folder);

} // namespace z7
