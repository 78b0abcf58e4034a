#include "app/appcore.h"

#include "app/appdir.h"
#include "link/sysfsports.h"

namespace z7 {

AppCore::AppCore(QString appDir, Dialogs &dialogs, std::unique_ptr<SerialPortSource> ports)
    : m_appDir(std::move(appDir))
    , m_dialogs(dialogs)
    , m_ports(ports ? std::move(ports) : std::make_unique<SysfsPortSource>())
    , m_link(m_eventLog, dialogs)
{
    if (!m_appDir.endsWith(u'/'))
        m_appDir += u'/';
    createAppFolders(m_appDir);
}

AppCore::~AppCore() = default;

} // namespace z7
