/*
 * Fills the popup menu once, in its constructor: three entries call ModemTools directly, the trace
 * folder entry only emits the menu's own signal, and the AES key entry follows the identifier's
 * visibility.
 */
#include "modemcmd/modemtoolsmenu.h"

#include "modemcmd/identification.h"
#include "modemcmd/modemtools.h"

namespace z7 {

ModemToolsMenu::ModemToolsMenu(ModemTools &tools, ModemIdentifier &identifier, QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("pmnuModemTools"));
    m_version = addAction(QStringLiteral("Get modem version..."), &tools, &ModemTools::getModemVersion);
    m_version->setObjectName(QStringLiteral("mnuGetModemVer"));
    addSeparator();
    m_aesKey = addAction(QStringLiteral("Initial AES Key from clipboard..."), &tools, &ModemTools::initialAesKey);
    m_aesKey->setObjectName(QStringLiteral("mnuIniAesKey"));
    // The signal below tells only of later changes, so the present state has to be read once here,
    // or the entry could start out wrongly shown.
    m_aesKey->setVisible(identifier.aesKeyItemVisible());
    connect(&identifier, &ModemIdentifier::aesKeyItemVisibilityChanged, m_aesKey, &QAction::setVisible);
    addSeparator();
    m_log = addAction(QStringLiteral("Download modem log file..."), &tools, &ModemTools::downloadModemLog);
    m_log->setObjectName(QStringLiteral("mnuGetModemLog"));
    addSeparator();
    m_traceFolder = addAction(QStringLiteral("Open trace folder"), this, &ModemToolsMenu::traceFolderRequested);
    m_traceFolder->setObjectName(QStringLiteral("mnuOpenTraceFolder"));
}

} // namespace z7
