/*
 * Builds the long-lived parts in the order their members are declared: the folder path first, then
 * settings.ini read from it, then the objects that take values from those settings. The modem is
 * made last, in the constructor body, once createAppFolders() has run. From then on its
 * conversation's busy state drives the shared busy lock.
 */
#include "app/appcore.h"

#include "core/appdir.h"
#include "core/settingsfile.h"
#include "link/portlist.h"
#include "modemcmd/identmask.h"
#include "params/setfile.h"

#include <QDir>
#include <QFileInfo>

namespace z7 {

namespace {
NetDetectOptions withSettings(NetDetectOptions options, const AppSettings &settings)
{
    // Destinations given by the caller win; settings.ini only fills the gap.
    if (!options.destinations)
        options.destinations = settings.netDetectTo;
    return options;
}

Modem::Setup modemSetup(const QString &appDir, const AppSettings &settings)
{
    Modem::Setup setup;
    setup.appDir = appDir;
    setup.idMask = settings.idMask.value_or(defaultIdentificationMask);
    setup.setSeed = settings.setSeed.value_or(defaultSetFileSeed);
    setup.trace = switchedOn(settings.trace);
    setup.backup = switchedOn(settings.backup);
    return setup;
}
} // namespace

AppCore::AppCore(QString appDir, Dialogs &dialogs, std::unique_ptr<SerialPortSource> ports, NetDetectOptions netDetect)
    : m_appDir(withTrailingSlash(appDir))
    , m_startSettings(loadSettings(settingsFile()))
    , m_dialogs(dialogs)
    , m_ports(ports ? std::move(ports) : createSerialPortSource())
    , m_webUpdate(m_startSettings.firmwareServer.value_or(QString()), m_appDir + QStringLiteral("webupdate/"), m_eventLog)
    , m_netDetector(withSettings(std::move(netDetect), m_startSettings))
{
    createAppFolders(m_appDir);
    m_modem = std::make_unique<Modem>(modemSetup(m_appDir, m_startSettings), m_descriptions, m_eventLog, dialogs);
    // The controls that start modem work are locked while any job talks to the modem.
    QObject::connect(&m_modem->link().conversation(), &ModemConversation::busyChanged, &m_busyLock, &BusyLock::setLocked);
}

AppCore::~AppCore() = default;

void AppCore::noteFirstStart(const QString &executableDir)
{
    // A missing settings.ini marks a first start, so the note comes back at each start until the
    // settings have been saved once. Files kept beside the executable need no note.
    if (QFileInfo::exists(settingsFile()) || QDir(m_appDir) == QDir(executableDir))
        return;
    m_eventLog.addEventInfo(QStringLiteral("FIRST START: settings.ini and the folders log, settings and webupdate are kept in ")
                            + QDir::toNativeSeparators(m_appDir));
}

} // namespace z7
