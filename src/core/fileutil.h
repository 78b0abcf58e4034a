#pragma once

#include "core/error.h"

#include <QFile>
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

// Takes the lock that one program at a time holds on an open file, without
// waiting; it goes when the file is closed. Other readers are not kept out:
// only another lock is refused.
bool lockExclusively(QFile &file);

// Deletes the file when it exists; failures are ignored.
void deleteFileIfExists(const QString &fileName);

// Appends folder + name for every entry of folder matching mask (files and
// folders alike, "." and ".." excepted), in the file system's order.
void findFilesToList(const QString &folder, const QString &mask, QStringList *list);

// Writes the Latin-1 byte of every character (toModem), nothing added. Throws FileError.
void saveTextAsBytes(const QString &text, const QString &fileName);

// Writes bytes to a file, replacing it only once everything was written.
// Throws FileError.
void saveBytes(const QByteArray &bytes, const QString &fileName);

// The program's private folders and files: log/ (event files, traces, saved
// modem logs) and settings/ with settings/backup/ (set files hold the
// Bluetooth pass key) are the owner's only, folders 0700 and files 0600.
inline constexpr QFileDevice::Permissions privateFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Creates the folder and any missing one above it (those private too) and
// makes it private also when it was there. False when it cannot.
bool makePrivateFolder(const QString &path);

// saveBytes for a file that only its owner may read. Throws FileError.
void savePrivateBytes(const QByteArray &bytes, const QString &fileName);

// Opens `file` as QFile::open does; a file it creates is private from its
// first byte, and one that was there is made private.
bool openPrivateFile(QFile &file, QIODevice::OpenMode mode);

} // namespace z7
