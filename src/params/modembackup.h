#pragma once

#include "modemcmd/modemdata.h"
#include "params/parametertable.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace z7 {

class Dialogs;
class EventLog;
class SettingsFetch;
struct JobResult;
struct Refusal;

// The backup before every change of the modem (a write, a firmware update):
// the modem's settings, read now or as read in this link session, saved as
// a set file <model>_<serial number>_<firmware>_<date-time>.<suffix> in the
// backup folder; the newest keptPerModem of each modem are kept.
class ModemBackup : public QObject
{
    Q_OBJECT
public:
    static constexpr int keptPerModem = 50;

    ModemBackup(SettingsFetch &fetch, const TModemData &record, EventLog &eventLog, Dialogs &dialogs, QString folder,
                quint64 seed, QObject *parent = nullptr);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    const QString &folder() const { return m_folder; }
    // The file of the last backup made; empty before the first.
    const QString &lastFile() const { return m_lastFile; }

    // Makes the backup before `change` ("the write", "the firmware
    // update"), then calls `then` with the backup's result: done (the file
    // in it) when the change may go ahead; otherwise none could be made (the
    // operator has been told) and the change must not go ahead. `check` is
    // asked once the modem is known (see SettingsFetch). Off: done at once,
    // with no file.
    void backUp(const QString &change, std::function<Refusal()> check, std::function<void(const JobResult &)> then);

    // <model>_<serial number>_<firmware>_<yyyyMMdd-HHmmss><suffix>, each
    // part with anything but letters, digits, "." and "-" made "-".
    static QString fileName(const TModemData &modem, const QDateTime &when);
    // Removes the oldest backups of the modem (same model and serial number)
    // beyond `keep`.
    static void removeOldBackups(const QString &folder, const TModemData &modem, int keep = keptPerModem);

private:
    QString save(const QString &change, const QList<ParameterRow> &rows);

    SettingsFetch &m_fetch;
    const TModemData &m_record;
    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    QString m_folder;
    quint64 m_seed;
    bool m_enabled = true;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    QString m_lastFile;
};

} // namespace z7
