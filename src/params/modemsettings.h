#pragma once

#include "modemcmd/modemservices.h"
#include "params/description.h"
#include "params/parametertable.h"

#include <QObject>

#include <functional>
#include <optional>

namespace z7 {

class ModemLink;
class ModemSession;

// The settings of the connected modem as read in this link session: what a
// backup or a compare may take instead of reading again, as long as nothing
// was written since. The link closing forgets them.
class LastRead : public QObject
{
    Q_OBJECT
public:
    explicit LastRead(ModemLink &link, QObject *parent = nullptr);

    void remember(const QList<ParameterRow> &rows);
    void forget() { m_rows.reset(); }
    const std::optional<QList<ParameterRow>> &rows() const { return m_rows; }

private:
    std::optional<QList<ParameterRow>> m_rows;
};

// Gets the connected modem's settings without touching the parameter table:
// the last read when it is current, otherwise a read batch of its own job.
class SettingsFetch : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        bool ok = false;             // false: the operator has been told why
        QList<ParameterRow> rows;    // as the modem has them; none for a model without parameters
    };

    SettingsFetch(const ParameterDescriptions &descriptions, const ModemServices &modem, LastRead &lastRead,
                  QObject *parent = nullptr);

    // Takes the modem conversation as `job`, passes the gate, asks `check`
    // (a text refuses, in an error box) and reads. `done` comes once, with
    // the conversation free again.
    void fetch(const QString &job, std::function<QString()> check, std::function<void(const Result &)> done);
    bool isRunning() const { return m_session != nullptr; }

private:
    void detected(bool yes);
    void answered();
    void read();
    void finish(bool ok);

    const ParameterDescriptions &m_descriptions;
    ModemServices m_modem;
    LastRead &m_lastRead;
    ModemSession *m_session = nullptr;
    QString m_job;
    std::function<QString()> m_check;
    std::function<void(const Result &)> m_done;
    QList<ParameterRow> m_rows;
};

} // namespace z7
