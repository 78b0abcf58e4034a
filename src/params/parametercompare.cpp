/*
 * Sets a chosen set file against the modem's settings and passes rows picked from the result on
 * for writing. The file is chosen first; the comparison itself runs in the fetch's callback, which
 * fills the rows, file name and model before ready() goes out. A failed fetch leaves the previous
 * result as it was.
 */
#include "params/parametercompare.h"

#include "core/eventlog.h"
#include "params/parameteractions.h"
#include "params/setfilestore.h"

namespace z7 {

ParameterCompare::ParameterCompare(ParameterActions &actions, QObject *parent)
    : QObject(parent)
    , m_actions(actions)
{
}

void ParameterCompare::start()
{
    if (m_running)
        return;
    SetFileStore &files = m_actions.files();
    std::optional<SetFileStore::ChosenSet> chosen = files.chooseSetFile(files.folder(), QStringLiteral("COMPARE"), false);
    if (!chosen)
        return;
    // Set before the fetch, because a callback run from within that call would otherwise clear the
    // flag too early and leave it stuck on true.
    m_running = true;
    m_actions.fetch().fetch(QStringLiteral("COMPARE"), nullptr,
                            [this, chosen = std::move(*chosen)](const JobResult &fetched) {
                                m_running = false;
                                if (!fetched.isDone())
                                    return;
                                const ModemServices &services = m_actions.modem();
                                const QList<ParameterRow> &modem = m_actions.fetch().rows();
                                m_fileName = chosen.fileName;
                                // A file without a model (0) takes the connected modem's, so a
                                // later writeSelected is checked against a real model.
                                m_fileModel = chosen.model != 0 ? chosen.model : services.record.bytKvtTyp;
                                m_rows = compareParameters(modem, chosen.rows, m_actions.descriptions().index);
                                services.eventLog.addEventInfo(
                                    QStringLiteral("COMPARE: the modem's %1 settings beside the %2 rows of %3")
                                        .arg(modem.size())
                                        .arg(chosen.rows.size())
                                        .arg(m_fileName));
                                emit ready();
                            });
}

void ParameterCompare::writeSelected(const QList<ParameterRow> &rows)
{
    if (!rows.isEmpty())
        m_actions.writeRows(rows, m_fileModel);
}

} // namespace z7
