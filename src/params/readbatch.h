#pragma once

#include "modemcmd/jobresult.h"
#include "params/parametertable.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace z7 {

class CommandListEngine;
class ModemSession;
struct ParameterDescriptions;

// The batch that reads the settings of a model, for "read parameters", the
// backup and the compare alike: the preamble, then one command per setting
// through the command-list engine on the job's session. A value is taken
// only from the answer to its own command: an answer that names another
// command of the table ends the batch. A setting the modem answers with an
// error is still a row, and is named in the result.
class ReadBatch
{
public:
    static const QList<QByteArray> preamble;   // sent before every batch, answers not read

    // One row read, with the command as sent and the value as the modem gave it.
    using RowRead = std::function<void(const ParameterRow &row, const QByteArray &command, const QByteArray &value)>;

    ReadBatch(const ParameterDescriptions &descriptions, CommandListEngine &engine);

    static QStringList commands(const ParameterDescriptions &descriptions, quint8 modelType);

    // Sends the preamble and starts the engine on `session`; `ended` comes
    // once the engine has ended (see result()).
    void start(ModemSession &session, const QStringList &commands, RowRead rowRead, std::function<void()> ended);
    // How the batch ended, as a result of the job `job`.
    JobResult result(const QString &job, int valuesRead) const;

private:
    void answered();

    const ParameterDescriptions &m_descriptions;
    CommandListEngine &m_engine;
    RowRead m_rowRead;
    QStringList m_refused;       // the settings the modem answered with an error
    QByteArray m_firstRefusal;   // the first such answer
};

// The result of a batch of `job` that the engine ended early (Stopped for a
// stop request, otherwise Failed), or done.
JobResult batchResult(const CommandListEngine &engine, const QString &job);

} // namespace z7
