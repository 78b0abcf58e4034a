#include "params/parameterexchange.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "params/parametertable.h"

namespace z7 {

namespace {
constexpr int questionTickMs = 25;
} // namespace

const QList<QByteArray> ParameterExchange::preamble = {"Q", "Q", "Q", "T 0", "ST 0", "KVTC 0", "PAC S 0"};

ParameterExchange::ParameterExchange(ParameterTable &table, const ParameterDescriptions &descriptions,
                                     const ModemServices &modem, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_descriptions(descriptions)
    , m_modem(modem)
{
    connect(&m_modem.engine, &CommandListEngine::batchStarted, this, [this] {
        m_cleanup.clear();
        emit cleanupChanged(m_cleanup);
    });
    connect(&m_modem.engine, &CommandListEngine::lastAnswer, this,
            [this](const QByteArray &answer) { setRawData(fromModem(answer)); });
}

void ParameterExchange::readParameters()
{
    startBatch(Batch::Read);
}

void ParameterExchange::writeParameters()
{
    m_writeRows.reset();
    startBatch(Batch::Write);
}

void ParameterExchange::writeParameters(const QList<ParameterRow> &rows)
{
    m_writeRows = rows;
    startBatch(Batch::Write);
}

// Takes the conversation and passes the gate; the batch follows on the same session.
void ParameterExchange::startBatch(Batch batch)
{
    const QString job = batch == Batch::Read ? QStringLiteral("READ PARAMETERS") : QStringLiteral("WRITE PARAMETERS");
    ModemSession *session = m_modem.link.beginSession(job);
    if (!session) {
        m_modem.dialogs.show(Dialogs::Box::Info, m_modem.link.conversation().busyMessage());
        return;
    }
    m_session = session;
    m_batch = batch;
    m_asking = false;
    m_modem.identifier.detect(*session, [this](bool detected) {
        if (!detected) {
            m_modem.dialogs.show(Dialogs::Box::Error, QStringLiteral("Modem not detected!"));
            endBatch();
            return;
        }
        if (const QString refusal = m_batch == Batch::Write && m_writeCheck ? m_writeCheck() : QString();
            !refusal.isEmpty()) {
            m_modem.eventLog.addEventError(QStringLiteral("WRITE PARAMETERS: ") + refusal);
            m_modem.dialogs.show(Dialogs::Box::Error, refusal);
            endBatch();
            return;
        }
        runBatch();
    });
}

// The preamble goes out first; the engine waits for its answers before the
// first command of the batch.
void ParameterExchange::runBatch()
{
    ModemSession &session = *m_session;
    session.clearAnswers();
    for (const QByteArray &command : preamble)
        session.sendCommand(command);
    if (m_batch == Batch::Read) {
        const QStringList commands = buildReadList();
        m_modem.eventLog.addEventInfo(QStringLiteral("READ PARAMETERS: %1 commands for the %2").arg(commands.size()).arg(modelName()));
        emit tableFrozen(true);
        m_table.clearRows();
        m_table.setModelType(m_modem.link.ModemData.bytKvtTyp);
        m_modem.engine.start(session, commands, [this] { readAnswer(); }, [this] { finishRead(); });
    } else {
        const QStringList commands = m_writeRows ? buildWriteList(*m_writeRows) : buildWriteList();
        m_taken.clear();
        m_modem.eventLog.addEventInfo(QStringLiteral("WRITE PARAMETERS: %1 commands for the %2").arg(commands.size()).arg(modelName()));
        m_modem.engine.start(session, commands, [this] { writeAnswer(); }, [this] { finishWrite(); });
    }
}

void ParameterExchange::stop(const QString &reason)
{
    if (m_session)
        m_session->requestStop(reason);
}

void ParameterExchange::endBatch()
{
    m_asking = false;
    if (ModemSession *session = std::exchange(m_session, nullptr))
        session->end();
    emit finished();
}

QStringList ParameterExchange::buildReadList() const
{
    QStringList commands;
    for (const QByteArray &command : commandsForModem(m_descriptions.table, m_modem.link.ModemData.bytKvtTyp))
        commands.append(fromModem(command));
    return commands;
}

std::optional<QString> settingCommand(const DescriptionIndex &index, const ParameterRow &row)
{
    const QString command = rowKey(row.submenu, row.command);
    const TParaData data = index.getParameterData(toModem(command));
    if (data.ptype == ptNil || data.ptype == ptInf)
        return std::nullopt;
    const QString value = data.astrKeyName == "OFFMessage" ? u'"' + row.value + u'"' : row.value;
    return command + u' ' + value;
}

QStringList ParameterExchange::buildWriteList() const
{
    return buildWriteList(m_table.rows());
}

QStringList ParameterExchange::buildWriteList(const QList<ParameterRow> &rows) const
{
    QStringList commands;
    for (const ParameterRow &row : rows) {
        if (const std::optional<QString> command = settingCommand(m_descriptions.index, row))
            commands.append(*command);
    }
    return commands;
}

QString ParameterExchange::modelName() const
{
    return fromModem(m_modem.link.ModemData.astrKvtTyp);
}

void ParameterExchange::addCleanupLine(const QByteArray &command, const QByteArray &value)
{
    m_cleanup.append(fromModem(command + " > " + value));
    emit cleanupChanged(m_cleanup);
}

void ParameterExchange::setRawData(const QString &text)
{
    m_rawData = text;
    emit rawDataChanged(m_rawData);
}

// An answer that names another command of the table is that command's: the
// batch ends rather than take a value from it.
bool ParameterExchange::isOwnAnswer(const QByteArray &command)
{
    const QByteArray other = otherCommandNamed(m_descriptions.index, command, m_modem.engine.answer());
    if (other.isEmpty())
        return true;
    m_modem.engine.refuseAnswer(
        QStringLiteral("the answer to %1 names %2").arg(printableText(fromModem(command)), fromModem(other)));
    return false;
}

void ParameterExchange::readAnswer()
{
    if (m_modem.engine.aborted())
        return;
    const QByteArray command = m_modem.engine.lastCommand();
    if (!isOwnAnswer(command))
        return;
    const QByteArray value = extractAnswerValue(m_descriptions.index, command, m_modem.engine.answer());
    addCleanupLine(command, value);
    const QString text = fromModem(command);
    m_table.addRow({submenuText(text), commandText(text), QStringLiteral("opt"), fromModem(value)});
}

void ParameterExchange::finishRead()
{
    m_modem.eventLog.addEventInfo(m_modem.engine.aborted()
                                      ? QStringLiteral("READ PARAMETERS: stopped after %1 values").arg(m_table.rowCount())
                                      : QStringLiteral("READ PARAMETERS: %1 values read").arg(m_table.rowCount()));
    if (!m_modem.engine.aborted())
        setRawData(fromModem(m_session->transcript()));
    emit tableFrozen(false);
    const bool complete = !m_modem.engine.aborted();
    endBatch();
    if (complete)
        emit readCompleted();
}

void ParameterExchange::writeAnswer()
{
    if (m_modem.engine.aborted())
        return;
    const QByteArray command = m_modem.engine.lastCommand();
    if (!isOwnAnswer(command))
        return;
    const QByteArray &answer = m_modem.engine.answer();
    addCleanupLine(command, extractAnswerValue(m_descriptions.index, command, answer));
    if (!answer.contains("*** ERROR: ") && !answer.contains("*** BAD ARGUMENT"))
        m_taken.append(fromModem(command));
}

void ParameterExchange::finishWrite()
{
    m_modem.eventLog.addEventInfo(m_modem.engine.aborted() ? QStringLiteral("WRITE PARAMETERS: stopped")
                                                           : QStringLiteral("WRITE PARAMETERS: done"));
    emit writeTaken(std::exchange(m_taken, {}));
    if (m_modem.engine.aborted()) {
        endBatch();
        return;
    }
    setRawData(fromModem(m_session->transcript()));
    m_session->clearAnswers();
    // The question is open while the session ticks on.
    m_asking = true;
    m_session->run(*this, questionTickMs);
    m_modem.dialogs.ask(QStringLiteral("Do you want store all parameters in internal non-volatile memory?"),
                        [this, session = m_session](bool yes) {
                            if (m_session != session || !m_asking)
                                return;
                            if (yes && session->isModemOpen()) {
                                session->sendCommand("SAP");
                                m_modem.eventLog.addEventInfo(QStringLiteral("SAP: the modem stores its parameters"));
                            }
                            m_asking = false;
                        });
}

// The store question waits for the operator; the batch ends once it is answered.
void ParameterExchange::act()
{
    if (!m_asking)
        endBatch();
}

void ParameterExchange::interrupted(Interruption, const QString &)
{
    m_asking = false;
}

} // namespace z7
