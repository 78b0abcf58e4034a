#include "app/appcore.h"

#include "app/appdir.h"

namespace z7 {

AppCore::AppCore(QString appDir, Dialogs &dialogs)
    : m_appDir(std::move(appDir))
    , m_dialogs(dialogs)
{
    createAppFolders(m_appDir);
}

} // namespace z7
