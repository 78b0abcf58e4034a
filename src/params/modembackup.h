#pragma once

#include "link/modemdata.h"
#include "params/parametertable.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

namespace z7 {

class Dialogs;
class EventLog;
class ModemLink;
class SettingsFetch;

// The backup before every change of the modem (a write, a firmware update):
// the modem's settings, read now or as read in this link session, saved as
// a set file <model>_<serial number>_<firmware>_<date-time>.<suffix> in the
// backup folder; the newest keptPerModem of each modem are kept.
class ModemBackup : public QObject
{
    Q_OBJECT
public:
    static constexpr int keptPerModem = 50;

    ModemBackup(SettingsFetch &fetch, const ModemLink &link, EventLog &eventLog, Dialogs &dialogs, QString folder,
                quint64 seed, QObject *parent = nullptr);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    const QString &folder() const { return m_folder; }
    // The file of the last backup made; empty before the first.
    const QString &lastFile() const { return m_lastFile; }

    // Makes the backup before `change` ("WRITE PARAMETERS", "UPDATE
    // FIRMWARE"), then calls `then` with true. With false when none could
    // be made (the operator has been told): the change must not go ahead.
    // `check` is asked once the modem is known (see SettingsFetch). Off:
    // `then(true)` at once.
    void backUp(const QString &change, std::function<QString()> check, std::function<void(bool go)> then);

    // <model>_<serial number>_<firmware>_<yyyyMMdd-HHmmss><suffix>, each
    // part with anything but letters, digits, "." and "-" made "-".
    static QString fileName(const TModemData &modem, const QDateTime &when);
    // Removes the oldest backups of the modem (same model and serial number)
    // beyond `keep`.
    static void removeOldBackups(const QString &folder, const TModemData &modem, int keep = keptPerModem);

private:
    void save(const QString &change, const QList<ParameterRow> &rows);

    SettingsFetch &m_fetch;
    const ModemLink &m_link;
    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    QString m_folder;
    quint64 m_seed;
    bool m_enabled = true;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    QString m_lastFile;
};

} // namespace z7
