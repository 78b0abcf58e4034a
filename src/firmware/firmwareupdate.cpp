#include "firmware/firmwareupdate.h"

#include "core/dialogs.h"

namespace z7 {

FirmwareUpdate::FirmwareUpdate(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
                               QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_identifier(identifier)
    , m_dialogs(dialogs)
    , m_eventLog(eventLog)
{
}

FirmwareUpdate::~FirmwareUpdate() = default;

bool FirmwareUpdate::startUpdate(const QString &)
{
    m_dialogs.infoBox(QStringLiteral("Firmware updates are not available yet."));
    return false;
}

bool FirmwareUpdate::isRunning() const
{
    return stateFirmUpd != sufEnd;
}

} // namespace z7
