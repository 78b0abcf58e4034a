#include "params/setfilestore.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "link/modemlink.h"
#include "params/parametertable.h"
#include "params/setfile.h"

namespace z7 {

SetFileStore::SetFileStore(ParameterTable &table, const ModemLink &link, Dialogs &dialogs, EventLog &eventLog,
                           QString settingsFolder, quint64 seed, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_eventLog(eventLog)
    , m_folder(std::move(settingsFolder))
    , m_seed(seed)
{
}

void SetFileStore::saveParameters()
{
    if (m_table.rows().isEmpty())
        return;
    if (const QString refusal = setFileRefusal(m_table.rows()); !refusal.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("SAVE PARAMETERS: ") + refusal);
        m_dialogs.errorBox(refusal);
        return;
    }
    const SetFileKind kind = setFileKind(m_link.ModemData.bytKvtTyp);
    const QString name = m_dialogs.saveFileName({m_folder, kind.filter, kind.extension, QString()});
    if (name.isEmpty())
        return;
    const QString error = saveSetFile(m_table.rows(), name, m_seed);
    if (!error.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("SAVE PARAMETERS: ") + error);
        m_dialogs.errorBox(error);
        return;
    }
    m_eventLog.addEventInfo(QStringLiteral("SAVE PARAMETERS: %1 rows to %2").arg(m_table.rowCount()).arg(name));
}

void SetFileStore::loadParameters()
{
    const SetFileKind kind = setFileKind(m_link.ModemData.bytKvtTyp);
    const QString name = m_dialogs.openFileName({m_folder, kind.filter, kind.extension, QString()});
    if (name.isEmpty())
        return;
    const SetFileLoad loaded = loadSetFile(name, m_seed);
    if (!loaded.error.isEmpty()) {
        m_eventLog.addEventError(QStringLiteral("LOAD PARAMETERS: ") + loaded.error);
        m_dialogs.errorBox(loaded.error);
        return;
    }
    m_eventLog.addEventInfo(QStringLiteral("LOAD PARAMETERS: %1 rows from %2").arg(loaded.rows.size()).arg(name));
    emit tableFrozen(true);
    m_table.setRows(loaded.rows);
    emit tableFrozen(false);
}

} // namespace z7
