#include "core/appdir.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace z7 {

namespace {
// The folders that hold installed programs and the system itself.
QStringList systemFolders()
{
    QStringList folders;
    for (const char *variable : {"ProgramFiles", "ProgramW6432", "ProgramFiles(x86)", "SystemRoot"}) {
        const QString folder = qEnvironmentVariable(variable);
        if (!folder.isEmpty())
            folders.append(withTrailingSlash(QDir::fromNativeSeparators(folder)));
    }
    return folders;
}
} // namespace

bool isPortableFolder(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir())
        return false;
    const QString folder = withTrailingSlash(info.absoluteFilePath());
    for (const QString &system : systemFolders()) {
        if (folder.startsWith(system, Qt::CaseInsensitive))
            return false;
    }
    // The file system's permissions decide, and only a write shows them.
    QTemporaryFile probe(folder + QStringLiteral("z7write-XXXXXX"));
    return probe.open();
}

} // namespace z7
