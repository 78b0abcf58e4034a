#include "app/appcore.h"

#include "core/appdir.h"
#include "core/settingsfile.h"
#include "modemcmd/identmask.h"
#include "link/sysfsports.h"
#include "params/setfile.h"

#include <QDir>
#include <QFileInfo>

namespace z7 {

namespace {
NetDetectOptions withSettings(NetDetectOptions options, const AppSettings &settings)
{
    if (!options.destinations)
        options.destinations = settings.netDetectTo;
    return options;
}
} // namespace

AppCore::AppCore(QString appDir, Dialogs &dialogs, std::unique_ptr<SerialPortSource> ports, NetDetectOptions netDetect)
    : m_appDir(withTrailingSlash(appDir))
    , m_startSettings(loadSettings(settingsFile()))
    , m_dialogs(dialogs)
    , m_ports(ports ? std::move(ports) : std::make_unique<SysfsPortSource>())
    , m_link(m_eventLog, dialogs)
    , m_engine(m_eventLog, dialogs, m_batchProgress)
    , m_identifier(m_link, m_eventLog, dialogs, m_startSettings.idMask.value_or(defaultIdentificationMask))
    , m_tools(m_link, m_identifier, dialogs)
    , m_logDownload(m_link, m_identifier, dialogs, m_eventLog, m_appDir + QStringLiteral("log/"))
    , m_firmwareUpdate(m_link, m_identifier, dialogs, m_eventLog)
    , m_webUpdate(m_startSettings.firmwareServer.value_or(QString()), m_appDir + QStringLiteral("webupdate/"), m_eventLog)
    , m_exchange(m_parameterTable, m_descriptions, modemServices())
    , m_setFiles(m_parameterTable, m_link, dialogs, m_eventLog, m_appDir + QStringLiteral("settings/"),
                 m_startSettings.setSeed.value_or(defaultSetFileSeed))
    , m_parameterActions(m_parameterTable, m_exchange, m_setFiles, m_descriptions, modemServices())
    , m_netDetector(withSettings(std::move(netDetect), m_startSettings))
{
    createAppFolders(m_appDir);
    if (switchedOn(m_startSettings.trace))
        m_trace = std::make_unique<ConversationTrace>(m_link, traceFolder(), m_eventLog);
    m_parameterActions.backup().setEnabled(switchedOn(m_startSettings.backup));
    // The controls that start modem work are locked while any job talks to the modem.
    QObject::connect(&m_link.conversation(), &ModemConversation::busyChanged, &m_busyLock, &BusyLock::setLocked);
    QObject::connect(&m_tools, &ModemTools::logDownloadRequested, &m_logDownload, [this] { m_logDownload.start(); });
}

AppCore::~AppCore() = default;

void AppCore::noteFirstStart(const QString &executableDir)
{
    if (QFileInfo::exists(settingsFile()) || QDir(m_appDir) == QDir(executableDir))
        return;
    m_eventLog.addEventInfo(QStringLiteral("FIRST START: settings.ini and the folders log, settings and webupdate are kept in ")
                            + QDir::toNativeSeparators(m_appDir));
}

ModemServices AppCore::modemServices()
{
    return {m_link, m_identifier, m_engine, m_dialogs, m_eventLog};
}

} // namespace z7
