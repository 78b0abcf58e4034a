#include "params/setfilestore.h"

#include "app/dialogs.h"
#include "link/modemlink.h"
#include "params/parametertable.h"
#include "params/setfile.h"

namespace z7 {

SetFileStore::SetFileStore(ParameterTable &table, const ModemLink &link, Dialogs &dialogs, QString settingsFolder,
                           quint64 seed, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_link(link)
    , m_dialogs(dialogs)
    , m_folder(std::move(settingsFolder))
    , m_seed(seed)
{
}

void SetFileStore::saveParameters()
{
    if (m_table.rows().isEmpty())
        return;
    const SetFileKind kind = setFileKind(m_link.ModemData.bytKvtTyp);
    const QString name = m_dialogs.saveFileName({m_folder, kind.filter, kind.extension, QString()});
    if (name.isEmpty())
        return;
    const QString error = saveSetFile(m_table.rows(), name, m_seed);
    if (!error.isEmpty())
        m_dialogs.errorBox(error);
}

void SetFileStore::loadParameters()
{
    const SetFileKind kind = setFileKind(m_link.ModemData.bytKvtTyp);
    const QString name = m_dialogs.openFileName({m_folder, kind.filter, kind.extension, QString()});
    if (name.isEmpty())
        return;
    const SetFileLoad loaded = loadSetFile(name, m_seed);
    if (!loaded.error.isEmpty()) {
        m_dialogs.errorBox(loaded.error);
        return;
    }
    emit tableFrozen(true);
    m_table.setRows(loaded.rows);
    emit tableFrozen(false);
}

} // namespace z7
