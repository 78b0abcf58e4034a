#pragma once

#include "modemcmd/modemservices.h"
#include "params/description.h"
#include "params/parametertable.h"
#include "params/readbatch.h"

#include <QObject>

#include <functional>
#include <optional>

namespace z7 {

class ModemLink;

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
class SettingsFetch : public ModemJob
{
    Q_OBJECT
public:
    using Check = std::function<Refusal()>;

    SettingsFetch(const ParameterDescriptions &descriptions, const ModemServices &modem, LastRead &lastRead,
                  QObject *parent = nullptr);

    // Gets the settings as `job`: passes the gate, asks `check` (a refusal
    // ends the run, in an error box) and reads. `done` comes once, with the
    // conversation free again; rows() holds the settings when it is done.
    void fetch(const QString &job, Check check, std::function<void(const JobResult &)> done);
    // As the modem has them; none for a model without parameters.
    const QList<ParameterRow> &rows() const { return m_rows; }

protected:
    void begin() override;
    void report(const JobResult &result) override;

private:
    void read();

    const ParameterDescriptions &m_descriptions;
    ModemServices m_modem;
    LastRead &m_lastRead;
    ReadBatch m_read;
    Check m_check;
    std::function<void(const JobResult &)> m_done;
    QList<ParameterRow> m_rows;
};

} // namespace z7
