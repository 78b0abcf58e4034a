/*
 * A folder counts as portable when it is writable and outside the listed system roots.
 */
#include "core/appdir.h"

#include <QFileInfo>

namespace z7 {

bool isPortableFolder(const QString &dir)
{
    const QFileInfo info(dir);
    if (!info.isDir() || !info.isWritable())
        return false;
    for (const char *root : {"/usr/", "/bin/", "/sbin/", "/lib/"}) {
        // The added slash makes "/usr" itself match, while "/usr2" does not.
        if (withTrailingSlash(info.absoluteFilePath()).startsWith(QLatin1String(root)))
            return false;
    }
    return true;
}

} // namespace z7
