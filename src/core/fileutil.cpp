/*
 * Small file-system helpers for creating folders, listing, deleting and saving. saveTextAsBytes
 * turns text into bytes and passes them to saveBytes; that and savePrivateBytes both end in
 * writeWhole and differ only in whether the permissions are narrowed before the content is
 * written. The save functions throw FileError, while the folder and open functions return false.
 */
#include "core/fileutil.h"

#include "core/modemtext.h"
#include "core/textutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace z7 {

bool forcePath(const QString &path)
{
    const QString trimmed = trimControls(path);
    // A relative path is refused, because mkpath would resolve it against whatever the current
    // folder happens to be.
    return QDir::isAbsolutePath(trimmed) && QDir().mkpath(trimmed);
}

void deleteFileIfExists(const QString &fileName)
{
    if (QFile::exists(fileName))
        QFile::remove(fileName);
}

void findFilesToList(const QString &folder, const QString &mask, QStringList *list)
{
    if (folder.isEmpty() || mask.isEmpty() || list == nullptr)
        return;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    const QDir dir(folder);
    // The mask filters folders as well as files here; QDir::AllDirs would let every folder
    // through.
    const QStringList names = dir.entryList({mask},
                                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Unsorted);
    for (const QString &name : names)
        list->append(prefix + name);
}

void saveTextAsBytes(const QString &text, const QString &fileName)
{
    saveBytes(toModem(text), fileName);
}

namespace {
constexpr QFileDevice::Permissions privateFolderPermissions = privateFilePermissions | QFileDevice::ExeOwner;

void writeWhole(const QByteArray &bytes, const QString &fileName, bool owned)
{
    QSaveFile file(fileName);
    // Lets a save work in a folder that accepts no temporary file: the target is then opened and
    // written directly.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
    // The file is written unnamed and takes its name when whole, with these permissions.
    if (owned && !file.setPermissions(privateFilePermissions))
        throw FileError(QStringLiteral("Cannot make %1 private: %2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}
} // namespace

void saveBytes(const QByteArray &bytes, const QString &fileName)
{
    writeWhole(bytes, fileName, false);
}

void savePrivateBytes(const QByteArray &bytes, const QString &fileName)
{
    writeWhole(bytes, fileName, true);
}

bool makePrivateFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The folders not there yet are made owner-only as they are made; the
    // ones above that were there stay as they are.
    QStringList missing;
    // Walks up to the nearest existing folder, prepending so that parents come first: for /a/b/c
    // with only /a present, missing becomes /a/b, /a/b/c. A root is its own parent, which ends the
    // walk when even the root does not exist.
    for (QString level = folder; !QFileInfo::exists(level);) {
        missing.prepend(level);
        const QString parent = QFileInfo(level).path();
        if (parent == level)
            break;
        level = parent;
    }
    for (const QString &level : missing) {
        // mkdir also fails when the folder has appeared since the walk; that counts as success.
        if (!QDir().mkdir(level, privateFolderPermissions) && !QFileInfo(level).isDir())
            return false;
    }
    return QFile::setPermissions(folder, privateFolderPermissions);
}

bool openPrivateFile(QFile &file, QIODevice::OpenMode mode)
{
    // The permissions given to open apply only to a file it creates, so the second call narrows
    // one that already existed.
    return file.open(mode, privateFilePermissions) && file.setPermissions(privateFilePermissions);
}

} // namespace z7
