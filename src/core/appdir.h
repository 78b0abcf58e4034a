#pragma once

#include <QString>

namespace z7 {

// The program folder: the executable's folder when it can be written (a
// portable installation), otherwise the per-user application data folder.
// Always ends with "/".
QString chooseAppDir(const QString &executableDir, const QString &userDataDir);

// Whether a program in this folder keeps its files beside it: the folder
// can be written and is none of the system's program folders (an installed
// program, even one run by an administrator, keeps them in the user's data
// folder).
bool isPortableFolder(const QString &dir);

QString withTrailingSlash(const QString &dir);

// Creates log/, webupdate/ and settings/ below the program folder, log/ and
// settings/ private (0700, also when they were there); failures are left to
// whoever writes there later.
void createAppFolders(const QString &appDir);

} // namespace z7
