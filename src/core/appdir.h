#pragma once

#include <QString>

namespace z7 {

// The program folder: the executable's folder when it can be written (a
// portable installation), otherwise the per-user application data folder.
// Always ends with "/".
QString chooseAppDir(const QString &executableDir, const QString &userDataDir);

QString withTrailingSlash(const QString &dir);

// Creates log/, webupdate/ and settings/ below the program folder; failures
// are left to whoever writes there later.
void createAppFolders(const QString &appDir);

} // namespace z7
