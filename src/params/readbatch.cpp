/*
 * Reads a model's settings one command at a time through the command-list engine and reports how
 * that went as a job result. start() sends the preamble and hands the list to the engine;
 * answered() handles an answer, passes a row to the caller and collects error answers in m_refused
 * and m_firstRefusal. result() joins those with the engine's own end state, so it belongs after
 * the ended callback.
 */
#include "params/readbatch.h"

#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/session.h"
#include "modemcmd/commandlist.h"
#include "params/description.h"

namespace z7 {

const QList<QByteArray> ReadBatch::preamble = {"Q", "Q", "Q", "T 0", "ST 0", "KVTC 0", "PAC S 0"};

ReadBatch::ReadBatch(const ParameterDescriptions &descriptions, CommandListEngine &engine)
    : m_descriptions(descriptions)
    , m_engine(engine)
{
}

QStringList ReadBatch::commands(const ParameterDescriptions &descriptions, quint8 modelType)
{
    QStringList commands;
    for (const QByteArray &command : commandsForModem(descriptions.table, modelType))
        commands.append(fromModem(command));
    return commands;
}

void ReadBatch::start(ModemSession &session, const QStringList &commands, RowRead rowRead, std::function<void()> ended)
{
    m_rowRead = std::move(rowRead);
    // Refusals left from an earlier run would otherwise be counted in this batch's result.
    m_refused.clear();
    m_firstRefusal.clear();
    session.clearAnswers();
    for (const QByteArray &command : preamble)
        session.sendCommand(command);
    // The callback holds this object's address, so the batch must stay alive and in place until
    // the engine has finished with it.
    m_engine.start(session, commands, [this] { answered(); }, std::move(ended));
}

void ReadBatch::answered()
{
    if (m_engine.aborted())
        return;
    const QByteArray command = m_engine.lastCommand();
    // Checked before the value is extracted, since a value from another command's answer would
    // land in the wrong row.
    const QByteArray other = otherCommandNamed(m_descriptions.index, command, m_engine.answer());
    if (!other.isEmpty()) {
        m_engine.refuseAnswer(
            QStringLiteral("the answer to %1 names %2").arg(printableText(fromModem(command)), fromModem(other)));
        return;
    }
    const QByteArray value = extractAnswerValue(m_descriptions.index, command, m_engine.answer());
    const QString text = fromModem(command);
    if (const QByteArray refusal = refusalIn(m_engine.answer()); !refusal.isEmpty()) {
        m_refused.append(text);
        if (m_firstRefusal.isEmpty())
            m_firstRefusal = refusal;
    }
    m_rowRead({submenuText(text), commandText(text), QStringLiteral("opt"), fromModem(value)}, command, value);
}

JobResult ReadBatch::result(const QString &job, int valuesRead) const
{
    JobResult result = batchResult(m_engine, job);
    result.valuesRead = valuesRead;
    result.refusedValues = m_refused;
    // Only a batch that ran to its end is turned into a failure here; one the engine ended early
    // keeps its own outcome and cause.
    if (result.isDone() && !m_refused.isEmpty()) {
        result.outcome = JobOutcome::Failed;
        result.cause = JobCause::ModemRefused;
        result.reason = QStringLiteral("the modem answered %1 of the settings with an error: %2")
                            .arg(m_refused.size())
                            .arg(m_refused.join(QStringLiteral(", ")));
    }
    if (result.modemText.isEmpty())
        result.modemText = m_firstRefusal;
    return result;
}

JobResult batchResult(const CommandListEngine &engine, const QString &job)
{
    if (!engine.aborted())
        return JobResult::done(job);
    // An abort without a recorded cause counts as interrupted and so gives Stopped, not Failed.
    const JobCause cause = engine.abortCause() == JobCause::None ? JobCause::Interrupted : engine.abortCause();
    const JobOutcome outcome = cause == JobCause::Interrupted ? JobOutcome::Stopped : JobOutcome::Failed;
    return JobResult::ended(job, outcome, cause, engine.abortReason());
}

} // namespace z7
