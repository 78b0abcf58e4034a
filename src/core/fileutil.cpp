#include "core/fileutil.h"

#include "core/modemtext.h"
#include "core/textutil.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

namespace z7 {

bool forcePath(const QString &path)
{
    const QString trimmed = trimControls(path);
    if (!trimmed.startsWith(u'/'))
        return false;
    QString level;
    for (const QString &component : trimmed.split(u'/', Qt::SkipEmptyParts)) {
        level += u'/' + component;
        if (::mkdir(QFile::encodeName(level).constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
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

void saveBytes(const QByteArray &bytes, const QString &fileName)
{
    QSaveFile file(fileName);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(fileName, file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString()));
}

} // namespace z7
