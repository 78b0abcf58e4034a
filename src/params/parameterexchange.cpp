/*
 * Runs two batch jobs between the modem and the parameter table. A request notes which batch is
 * wanted and enters the job gate; begin() then gives the command-list engine the commands with one
 * callback for answers and one for the end. A read fills the table row by row, while a write
 * gathers accepted commands in m_taken and its outcome in m_ending. After a write that was not
 * aborted, this object drives the session through the store question, with m_store as its state,
 * and act() finishes the job once that state is back at None.
 */
#include "params/parameterexchange.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "params/parametertable.h"
#include "params/rowcheck.h"

namespace z7 {

namespace {
const QString readJob = QStringLiteral("READ PARAMETERS");
const QString writeJob = QStringLiteral("WRITE PARAMETERS");
const QByteArray prompt = "\r\ncmd: ";

// "BT PASSKEY" of "BT PASSKEY 1234": the setting a command line writes, by
// the description's own key.
QString settingOf(const DescriptionIndex &index, const QByteArray &command)
{
    const TParaData data = index.getParameterData(command);
    return data.ptype == ptNil ? printableText(fromModem(command.left(command.indexOf(' ')))) : fromModem(data.astrKeyName);
}
} // namespace

ParameterExchange::ParameterExchange(ParameterTable &table, const ParameterDescriptions &descriptions,
                                     const ModemServices &modem, QObject *parent)
    : ModemJob(modem.jobs, parent)
    , m_table(table)
    , m_descriptions(descriptions)
    , m_modem(modem)
    , m_read(descriptions, modem.engine)
{
    // Both engine signals count only while this job runs, so a batch that something else starts
    // leaves the transcripts alone.
    connect(&m_modem.engine, &CommandListEngine::batchStarted, this, [this] {
        if (!isRunning())
            return;
        m_cleanup.clear();
        emit cleanupChanged(m_cleanup);
    });
    connect(&m_modem.engine, &CommandListEngine::lastAnswer, this, [this](const QByteArray &answer) {
        if (isRunning())
            setRawData(fromModem(answer));
    });
}

void ParameterExchange::readParameters()
{
    startBatch(Batch::Read);
}

void ParameterExchange::writeParameters()
{
    // This test precedes the change to m_writeRows because begin() reads that field later than the
    // request; a refused request must not swap the rows of the write under way.
    if (refuseWhileRunning())
        return;
    // An empty optional stands for the table's rows as they are when begin() runs. A list with no
    // rows in it is different: it means no rows at all.
    m_writeRows.reset();
    startBatch(Batch::Write);
}

void ParameterExchange::writeParameters(const QList<ParameterRow> &rows)
{
    if (refuseWhileRunning())
        return;
    m_writeRows = rows;
    startBatch(Batch::Write);
}

void ParameterExchange::startBatch(Batch batch)
{
    if (refuseWhileRunning())
        return;
    // What the previous run left is cleared before enter(), since begin() branches on m_batch and
    // atEnd() looks at m_store.
    m_batch = batch;
    m_store = Store::None;
    m_ending = JobResult();
    enter(batch == Batch::Read ? readJob : writeJob);
}

// The gate has passed. The preamble goes out first; the engine waits for
// its answers before the first command of the batch.
void ParameterExchange::begin()
{
    ModemSession &modem = session();
    if (m_batch == Batch::Read) {
        const QStringList commands = buildReadList();
        m_modem.eventLog.addEventInfo(QStringLiteral("READ PARAMETERS: %1 commands for the %2").arg(commands.size()).arg(modelName()));
        // finishRead() is the counterpart that emits tableFrozen(false), so a read that gets this
        // far has to end there or the view stays frozen.
        emit tableFrozen(true);
        m_table.clearRows();
        m_table.setModelType(m_modem.record.bytKvtTyp);
        m_read.start(
            modem, commands,
            [this](const ParameterRow &row, const QByteArray &command, const QByteArray &value) {
                // The cleanup text keeps the order of arrival, while addRow() sorts the row into
                // the table by submenu.
                addCleanupLine(command, value);
                m_table.addRow(row);
            },
            [this] { finishRead(); });
        return;
    }
    // The check is optional and runs before the rows are looked at, so its refusal takes
    // precedence over a bad row.
    if (const Refusal refusal = m_writeCheck ? m_writeCheck() : Refusal(); refusal.refuses()) {
        finish(ended(JobOutcome::Refused, refusal.cause, refusal.text));
        return;
    }
    // Every row is checked against the identified model before the first
    // setting goes out: one bad row and none of them is sent.
    const RowCheck check = checkRows(m_descriptions.index, m_modem.record.bytKvtTyp, m_writeRows ? *m_writeRows : m_table.rows());
    // Skipped rows are logged before the refusal test, so the log names them even when another row
    // then stops the write.
    for (const QString &line : check.skippedLines())
        m_modem.eventLog.addEventInfo(QStringLiteral("WRITE PARAMETERS: ") + line);
    if (check.refused()) {
        finish(ended(JobOutcome::Refused, JobCause::BadInput, check.refusalText()));
        return;
    }
    const QStringList commands = check.commandTexts();
    // Having nothing to send counts as done. Returning here means that neither writeTaken() nor
    // the store question follows.
    if (commands.isEmpty()) {
        m_modem.eventLog.addEventInfo(QStringLiteral("WRITE PARAMETERS: nothing to write to the %1").arg(modelName()));
        finish(JobResult::done(name()));
        return;
    }
    m_taken.clear();
    // The result starts out as a success; the answers and the store steps add to it or turn it
    // into a failure.
    m_ending = JobResult::done(name());
    m_modem.eventLog.addEventInfo(QStringLiteral("WRITE PARAMETERS: %1 commands for the %2").arg(commands.size()).arg(modelName()));
    modem.clearAnswers();
    for (const QByteArray &command : ReadBatch::preamble)
        modem.sendCommand(command);
    // Both callbacks test aborted() themselves, because finishWrite() also handles a batch that
    // was cut short.
    m_modem.engine.start(modem, commands, [this] { writeAnswer(); }, [this] { finishWrite(); });
}

QStringList ParameterExchange::buildReadList() const
{
    return ReadBatch::commands(m_descriptions, m_modem.record.bytKvtTyp);
}

std::optional<QString> settingCommand(const DescriptionIndex &index, const ParameterRow &row)
{
    const QString command = rowKey(row.submenu, row.command);
    const TParaData data = index.getParameterData(toModem(command));
    if (data.ptype == ptNil || data.ptype == ptInf)
        return std::nullopt;
    // The quotes are added only for the command line; the row keeps its bare text, so Hello goes
    // out as "Hello". The test uses the description's key and not the row's own spelling.
    const QString value = data.astrKeyName == "OFFMessage" ? u'"' + row.value + u'"' : row.value;
    return command + u' ' + value;
}

QStringList ParameterExchange::buildWriteList() const
{
    return buildWriteList(m_table.rows());
}

QStringList ParameterExchange::buildWriteList(const QList<ParameterRow> &rows) const
{
    // Rows without a setting command are left out silently. The checks that begin() makes through
    // checkRows() are not applied to this list.
    QStringList commands;
    for (const ParameterRow &row : rows) {
        if (const std::optional<QString> command = settingCommand(m_descriptions.index, row))
            commands.append(*command);
    }
    return commands;
}

QString ParameterExchange::modelName() const
{
    return fromModem(m_modem.record.astrKvtTyp);
}

void ParameterExchange::addCleanupLine(const QByteArray &command, const QByteArray &value)
{
    m_cleanup.append(fromModem(command + " > " + value));
    // The signal carries the whole list each time, so a receiver replaces its text instead of
    // appending to it.
    emit cleanupChanged(m_cleanup);
}

void ParameterExchange::setRawData(const QString &text)
{
    m_rawData = text;
    emit rawDataChanged(m_rawData);
}

void ParameterExchange::finishRead()
{
    const bool complete = !m_modem.engine.aborted();
    m_modem.eventLog.addEventInfo(complete ? QStringLiteral("READ PARAMETERS: %1 values read").arg(m_table.rowCount())
                                           : QStringLiteral("READ PARAMETERS: stopped after %1 values").arg(m_table.rowCount()));
    // A complete read replaces the raw text with the whole transcript. After an abort the last
    // single answer stays, along with the rows read so far.
    if (complete)
        setRawData(fromModem(session().transcript()));
    // The view is released in both cases, and before readCompleted(), so receivers of that signal
    // find the table live again.
    emit tableFrozen(false);
    if (complete)
        emit readCompleted();
    finish(m_read.result(name(), m_table.rowCount()));
}

// Each setting's answer is read: what the modem took takes its changed mark
// off; what it refused is named in the result.
void ParameterExchange::writeAnswer()
{
    CommandListEngine &engine = m_modem.engine;
    if (engine.aborted())
        return;
    const QByteArray command = engine.lastCommand();
    const QByteArray other = otherCommandNamed(m_descriptions.index, command, engine.answer());
    // An answer naming another command cannot be credited to this one. It is refused before it can
    // reach the cleanup text, m_taken or the refused settings.
    if (!other.isEmpty()) {
        engine.refuseAnswer(QStringLiteral("the answer to %1 names %2").arg(printableText(fromModem(command)), fromModem(other)));
        return;
    }
    const QByteArray &answer = engine.answer();
    addCleanupLine(command, extractAnswerValue(m_descriptions.index, command, answer));
    // Nothing here stops the batch on a refused setting. Each one adds its name, but only the
    // first refusal text is kept.
    if (const QByteArray refusal = refusalIn(answer); !refusal.isEmpty()) {
        m_ending.refusedValues.append(settingOf(m_descriptions.index, command));
        if (m_ending.modemText.isEmpty())
            m_ending.modemText = refusal;
        return;
    }
    // The full command is kept, value included, so a receiver of writeTaken() can tell which value
    // was accepted.
    m_taken.append(fromModem(command));
}

void ParameterExchange::finishWrite()
{
    CommandListEngine &engine = m_modem.engine;
    m_modem.eventLog.addEventInfo(engine.aborted() ? QStringLiteral("WRITE PARAMETERS: stopped")
                                                   : QStringLiteral("WRITE PARAMETERS: done"));
    // The count is taken before m_taken is emptied below. With 10 commands answered and 2 of them
    // refused, valuesWritten is 8 and the reason names the other 2.
    m_ending.valuesWritten = static_cast<int>(m_taken.size());
    if (!m_ending.refusedValues.isEmpty()) {
        m_ending.outcome = JobOutcome::Failed;
        m_ending.cause = JobCause::ModemRefused;
        m_ending.reason = QStringLiteral("the modem refused %1 of the settings: %2")
                              .arg(m_ending.refusedValues.size())
                              .arg(m_ending.refusedValues.join(QStringLiteral(", ")));
        m_modem.eventLog.addEventError(QStringLiteral("WRITE PARAMETERS: ") + m_ending.reason);
    }
    // Accepted settings are announced even after an abort, since the modem has already taken them.
    emit writeTaken(std::exchange(m_taken, {}));
    if (engine.aborted()) {
        // An abort decides the outcome: the engine's result replaces the one in m_ending, and just
        // the counts and the modem's text carry over. The store question is not asked.
        JobResult result = batchResult(engine, name());
        result.valuesWritten = m_ending.valuesWritten;
        result.refusedValues = m_ending.refusedValues;
        result.modemText = m_ending.modemText;
        finish(result);
        return;
    }
    ModemSession &modem = session();
    // The transcript has to be read before clearAnswers().
    setRawData(fromModem(modem.transcript()));
    modem.clearAnswers();
    // The question is open while the session ticks on.
    m_store = Store::Asking;
    // m_store must already be Asking here: atEnd() is true for None, which would mark the
    // session's work as over before the question is answered.
    modem.run(*this, storeTickMs);
    // The reply may come late. It counts only if the job still runs, in the same session and with
    // the question still open; interrupted() sets None, so a reply after that is dropped.
    m_modem.dialogs.ask(Question::StoreSettings,
                        QStringLiteral("Do you want store all parameters in internal non-volatile memory?"),
                        [this, running = &modem](bool yes) {
                            if (isRunning() && &session() == running && m_store == Store::Asking)
                                storeAnswered(yes);
                        });
}

void ParameterExchange::storeAnswered(bool yes)
{
    ModemSession &modem = session();
    // Answering no, or a modem that is no longer open, leaves the result as it stands: act()
    // finishes with the settings written but not marked as stored.
    if (!yes || !modem.isModemOpen()) {
        m_store = Store::None;
        return;
    }
    // The previous answer is cleared before sending, so an earlier prompt is not taken for the
    // reply to SAP.
    modem.clearAnswer();
    modem.sendCommand("SAP");
    m_modem.eventLog.addEventInfo(QStringLiteral("SAP: the modem stores its parameters"));
    m_store = Store::Answer;
    // The limit is given in ticks: 3000 ms / 25 ms = 120.
    modem.wait().waitForText(prompt, storeAnswerMs / storeTickMs);
}

// Stored only when the modem answered SAP without an error.
void ParameterExchange::storeAnswerCame()
{
    m_store = Store::None;
    // A failed store leaves valuesWritten as it is, because the settings themselves were accepted.
    if (const QByteArray refusal = refusalIn(session().answer()); !refusal.isEmpty()) {
        m_ending.outcome = JobOutcome::Failed;
        m_ending.cause = JobCause::ModemRefused;
        m_ending.reason = QStringLiteral("the modem did not store the settings; they hold only until it restarts");
        m_ending.modemText = refusal;
        m_modem.eventLog.addEventError(QStringLiteral("SAP: the modem did not store its parameters: ")
                                       + printableText(fromModem(refusal)));
        return;
    }
    m_ending.stored = true;
}

void ParameterExchange::act()
{
    // While the question is open, each tick does nothing; the dialog's callback moves the state
    // on.
    switch (m_store) {
    case Store::Asking:
        return;
    case Store::Answer:
        storeAnswerCame();
        return;
    case Store::None:
        break;
    }
    finish(m_ending);
}

void ParameterExchange::timedOut()
{
    // This only records the failure. Setting None makes atEnd() true and lets act() finish with
    // m_ending.
    m_store = Store::None;
    m_ending.outcome = JobOutcome::Failed;
    m_ending.cause = JobCause::TimeOut;
    m_ending.reason = QStringLiteral("the modem did not answer SAP within %1 ms; the settings may not be stored").arg(storeAnswerMs);
    m_modem.eventLog.addEventError(QStringLiteral("SAP: ") + m_ending.reason);
}

void ParameterExchange::interrupted(Interruption why, const QString &reason)
{
    // Read before the reset below, since the outcome and the reason both depend on whether SAP was
    // already sent.
    const bool storeSent = m_store == Store::Answer;
    m_store = Store::None;
    // A stop while the question is open gives Stopped. The same stop after SAP was sent gives
    // Failed, as it is then unknown whether the modem stored anything. A lost link or an overflow
    // is a failure either way.
    m_ending.outcome = storeSent || why != Interruption::Stop ? JobOutcome::Failed : JobOutcome::Stopped;
    m_ending.cause = why == Interruption::LinkLost   ? JobCause::LinkLost
                     : why == Interruption::Overflow ? JobCause::TooMuchData
                                                     : JobCause::Interrupted;
    m_ending.reason = storeSent ? QStringLiteral("%1 before the modem answered SAP; the settings may not be stored").arg(reason)
                                : QStringLiteral("%1 before the settings were stored").arg(reason);
}

void ParameterExchange::report(const JobResult &result)
{
    ModemJob::report(result);
    // Only these two refusals get an extra log entry and an error box here; other results go
    // through the base class alone.
    if (result.outcome == JobOutcome::Refused
        && (result.cause == JobCause::WrongModel || result.cause == JobCause::BadInput)) {
        m_modem.eventLog.addEventError(result.job + QStringLiteral(": ") + result.reason);
        m_modem.dialogs.show(Dialogs::Box::Error, result.reason);
    }
}

} // namespace z7
