#include "core/appdir.h"

#include "core/fileutil.h"

#include <QFileInfo>

namespace z7 {

QString withTrailingSlash(const QString &dir)
{
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

namespace {
// An installed program (even one run by root) keeps its files in the user's
// data folder, never next to the system's binaries.
bool isSystemFolder(const QString &dir)
{
    for (const char *root : {"/usr/", "/bin/", "/sbin/", "/lib/"}) {
        if (withTrailingSlash(dir).startsWith(QLatin1String(root)))
            return true;
    }
    return false;
}
} // namespace

QString chooseAppDir(const QString &executableDir, const QString &userDataDir)
{
    const QFileInfo info(executableDir);
    if (info.isDir() && info.isWritable() && !isSystemFolder(info.absoluteFilePath()))
        return withTrailingSlash(info.absoluteFilePath());
    forcePath(userDataDir);
    return withTrailingSlash(QFileInfo(userDataDir).absoluteFilePath());
}

void createAppFolders(const QString &appDir)
{
    for (const char *sub : {"log/", "webupdate/", "settings/"})
        forcePath(withTrailingSlash(appDir) + QLatin1String(sub));
}

} // namespace z7
