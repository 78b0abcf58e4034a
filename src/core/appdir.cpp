/*
 * Settles where the program keeps its files: beside the executable if isPortableFolder() agrees,
 * otherwise in the user data folder, after a call to forcePath() for it.
 */
#include "core/appdir.h"

#include "core/fileutil.h"

#include <QFileInfo>

namespace z7 {

QString withTrailingSlash(const QString &dir)
{
    // An empty path becomes "/". Callers append names directly, so the slash is needed.
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

QString chooseAppDir(const QString &executableDir, const QString &userDataDir)
{
    const QFileInfo info(executableDir);
    if (isPortableFolder(info.absoluteFilePath()))
        return withTrailingSlash(info.absoluteFilePath());
    forcePath(userDataDir);
    return withTrailingSlash(QFileInfo(userDataDir).absoluteFilePath());
}

void createAppFolders(const QString &appDir)
{
    const QString dir = withTrailingSlash(appDir);
    makePrivateFolder(dir + QStringLiteral("log/"));
    forcePath(dir + QStringLiteral("webupdate/"));
    makePrivateFolder(dir + QStringLiteral("settings/"));
}

} // namespace z7
