#include "params/parameterexchange.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "params/parametertable.h"

namespace z7 {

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

// Takes the conversation, passes the gate and sends the preamble, collecting
// its answers so that the engine can wait for them.
bool ParameterExchange::startBatch(const QString &job)
{
    ModemConversation &conversation = m_modem.link.conversation();
    if (!conversation.begin(job)) {
        m_modem.dialogs.infoBox(conversation.busyMessage());
        return false;
    }
    if (!m_modem.identifier.modemDetected()) {
        conversation.end();
        m_modem.dialogs.errorBox(QStringLiteral("Modem not detected!"));
        return false;
    }
    m_modem.link.startLogModemAns();
    for (const QByteArray &command : preamble)
        m_modem.link.sendModemCmd(command);
    return true;
}

void ParameterExchange::endBatch()
{
    m_modem.link.conversation().end();
}

QStringList ParameterExchange::buildReadList() const
{
    QStringList commands;
    for (const QByteArray &command : commandsForModem(m_descriptions.table, m_modem.link.ModemData.bytKvtTyp))
        commands.append(fromModem(command));
    return commands;
}

QStringList ParameterExchange::buildWriteList() const
{
    QStringList commands;
    for (const ParameterRow &row : m_table.rows()) {
        const QString command = rowKey(row.submenu, row.command);
        const TParaData data = m_descriptions.index.getParameterData(toModem(command));
        if (data.ptype == ptNil || data.ptype == ptInf)
            continue;
        const QString value = data.astrKeyName == "OFFMessage" ? u'"' + row.value + u'"' : row.value;
        commands.append(command + u' ' + value);
    }
    return commands;
}

void ParameterExchange::readParameters()
{
    if (!startBatch(QStringLiteral("READ PARAMETERS")))
        return;
    const QStringList commands = buildReadList();
    m_modem.eventLog.addEventInfo(QStringLiteral("READ PARAMETERS: %1 commands for the %2").arg(commands.size()).arg(modelName()));
    emit tableFrozen(true);
    m_table.clearRows();
    // No run can be going on: runs happen only while a job holds the conversation.
    m_modem.engine.start(commands, [this] { readAnswer(); }, [this] { finishRead(); }, static_cast<int>(preamble.size()));
}

void ParameterExchange::writeParameters()
{
    if (!startBatch(QStringLiteral("WRITE PARAMETERS")))
        return;
    const QStringList commands = buildWriteList();
    m_modem.eventLog.addEventInfo(QStringLiteral("WRITE PARAMETERS: %1 commands for the %2").arg(commands.size()).arg(modelName()));
    m_modem.engine.start(commands, [this] { writeAnswer(); }, [this] { finishWrite(); }, static_cast<int>(preamble.size()));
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

void ParameterExchange::readAnswer()
{
    if (m_modem.engine.aborted())
        return;
    const QByteArray command = m_modem.engine.lastCommand();
    const QByteArray value = extractAnswerValue(m_descriptions.index, command, m_modem.link.modemAns());
    addCleanupLine(command, value);
    const QString text = fromModem(command);
    m_table.addRow({submenuText(text), commandText(text), QStringLiteral("opt"), fromModem(value)});
}

void ParameterExchange::finishRead()
{
    m_modem.eventLog.addEventInfo(m_modem.engine.aborted()
                                      ? QStringLiteral("READ PARAMETERS: stopped after %1 values").arg(m_table.rowCount())
                                      : QStringLiteral("READ PARAMETERS: %1 values read").arg(m_table.rowCount()));
    if (!m_modem.engine.aborted()) {
        setRawData(fromModem(m_modem.link.modemAnsText()));
        m_modem.link.clearModemAnswers();
    }
    emit tableFrozen(false);
    endBatch();
}

void ParameterExchange::writeAnswer()
{
    if (m_modem.engine.aborted())
        return;
    const QByteArray command = m_modem.engine.lastCommand();
    addCleanupLine(command, extractAnswerValue(m_descriptions.index, command, m_modem.link.modemAns()));
}

void ParameterExchange::finishWrite()
{
    m_modem.eventLog.addEventInfo(m_modem.engine.aborted() ? QStringLiteral("WRITE PARAMETERS: stopped")
                                                           : QStringLiteral("WRITE PARAMETERS: done"));
    if (!m_modem.engine.aborted()) {
        setRawData(fromModem(m_modem.link.modemAnsText()));
        m_modem.link.clearModemAnswers();
        if (m_modem.dialogs.confirmBox(QStringLiteral("Do you want store all parameters in internal non-volatile memory?"))) {
            m_modem.link.sendModemCmd("SAP");
            m_modem.eventLog.addEventInfo(QStringLiteral("SAP: the modem stores its parameters"));
        }
    }
    endBatch();
}

} // namespace z7
