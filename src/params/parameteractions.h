#pragma once

#include "modemcmd/modemservices.h"
#include "params/modembackup.h"
#include "params/modemsettings.h"

#include <QObject>

#include <functional>

namespace z7 {

class ParameterExchange;
class ParameterTable;
class SetFileStore;
struct ParameterDescriptions;

// What the PARAMETERS page's actions add to the plain batches: a read asks
// before it drops changes not yet written; every write is preceded by a
// backup and refused for a modem of another model than its rows; the
// modem's answers take the changed marks off; the settings read in this
// link session are remembered for the backup and the compare.
class ParameterActions : public QObject
{
    Q_OBJECT
public:
    ParameterActions(ParameterTable &table, ParameterExchange &exchange, SetFileStore &files,
                     const ParameterDescriptions &descriptions, const ModemServices &modem, QObject *parent = nullptr);

    ParameterTable &table() { return m_table; }
    ParameterExchange &exchange() { return m_exchange; }
    SetFileStore &files() { return m_files; }
    ModemBackup &backup() { return m_backup; }
    SettingsFetch &fetch() { return m_fetch; }
    LastRead &lastRead() { return m_lastRead; }
    const ParameterDescriptions &descriptions() const { return m_descriptions; }
    const ModemServices &modem() const { return m_modem; }

    void readParameters();
    void writeParameters();
    // "write selected": these rows of a set file for the model `model`.
    void writeRows(const QList<ParameterRow> &rows, quint8 model);
    // The backup before a firmware update; `then` with the backup's result,
    // done when the update may go ahead.
    void backUpBeforeFirmwareUpdate(std::function<void(const JobResult &backup)> then);

    // Why rows of the model `rowsModel` may not go to the identified modem.
    Refusal modelRefusal(quint8 rowsModel) const;
    // "3 changed parameters are not written to the modem."; empty with none.
    QString unwrittenText() const;
    // Asks whether to leave the changes not written (`closing` says what
    // happens then, e.g. "Close the link"); true at once when there are none.
    bool mayLeaveUnwritten(const QString &closing);

signals:
    // Every write ends here once: the write job's result, or the result of
    // a write that did not go ahead because no backup could be made (its
    // file is named in `file` when one was).
    void writeFinished(const JobResult &result);

private:
    void write(std::optional<QList<ParameterRow>> rows, quint8 model);

    ParameterTable &m_table;
    ParameterExchange &m_exchange;
    SetFileStore &m_files;
    const ParameterDescriptions &m_descriptions;
    ModemServices m_modem;
    LastRead m_lastRead;
    SettingsFetch m_fetch;
    ModemBackup m_backup;
    bool m_writing = false;   // a write of these actions runs
    QString m_backupFile;     // the backup made before it
};

} // namespace z7
