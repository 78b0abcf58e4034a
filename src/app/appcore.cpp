#include "app/appcore.h"

#include "app/appdir.h"
#include "app/settingsfile.h"
#include "modemcmd/identmask.h"
#include "link/sysfsports.h"

namespace z7 {

AppCore::AppCore(QString appDir, Dialogs &dialogs, std::unique_ptr<SerialPortSource> ports)
    : m_appDir(withTrailingSlash(appDir))
    , m_dialogs(dialogs)
    , m_ports(ports ? std::move(ports) : std::make_unique<SysfsPortSource>())
    , m_link(m_eventLog, dialogs)
    , m_engine(m_link, m_eventLog, dialogs)
    , m_identifier(m_link, m_eventLog, loadSettings(settingsFile()).idMask.value_or(defaultIdentificationMask))
    , m_tools(m_link, m_identifier, dialogs)
{
    createAppFolders(m_appDir);
}

AppCore::~AppCore() = default;

} // namespace z7
