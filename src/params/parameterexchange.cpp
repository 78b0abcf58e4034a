#include "params/parameterexchange.h"

#include "app/busylock.h"
#include "app/dialogs.h"
#include "app/modemtext.h"
#include "link/modemlink.h"
#include "modemcmd/commandlist.h"
#include "modemcmd/identification.h"
#include "params/parametertable.h"

namespace z7 {

const QList<QByteArray> ParameterExchange::preamble = {"Q", "Q", "Q", "T 0", "ST 0", "KVTC 0", "PAC S 0"};

ParameterExchange::ParameterExchange(ParameterTable &table, const DescriptionIndex &index,
                                     const QList<QByteArray> &descriptionTable, ModemLink &link,
                                     ModemIdentifier &identifier, CommandListEngine &engine, BusyLock &busyLock,
                                     Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_index(index)
    , m_descriptionTable(descriptionTable)
    , m_link(link)
    , m_identifier(identifier)
    , m_engine(engine)
    , m_busyLock(busyLock)
    , m_dialogs(dialogs)
{
    connect(&m_engine, &CommandListEngine::batchStarted, this, [this] {
        m_cleanup.clear();
        emit cleanupChanged(m_cleanup);
    });
    connect(&m_engine, &CommandListEngine::lastAnswer, this,
            [this](const QByteArray &answer) { setRawData(fromModem(answer)); });
}

bool ParameterExchange::startBatch()
{
    if (!m_identifier.modemDetected()) {
        m_dialogs.errorBox(QStringLiteral("Modem not detected!"));
        return false;
    }
    for (const QByteArray &command : preamble)
        m_link.sendModemCmd(command);
    return true;
}

QStringList ParameterExchange::buildReadList() const
{
    QStringList commands;
    for (const QByteArray &command : commandsForModem(m_descriptionTable, m_link.ModemData.bytKvtTyp))
        commands.append(fromModem(command));
    return commands;
}

QStringList ParameterExchange::buildWriteList() const
{
    QStringList commands;
    for (const ParameterRow &row : m_table.rows()) {
        const QString command = rowKey(row.submenu, row.command);
        const TParaData data = m_index.getParameterData(toModem(command));
        if (data.ptype == ptNil || data.ptype == ptInf)
            continue;
        const QString value = data.astrKeyName == "OFFMessage" ? u'"' + row.value + u'"' : row.value;
        commands.append(command + u' ' + value);
    }
    return commands;
}

void ParameterExchange::readParameters()
{
    if (!startBatch())
        return;
    const QStringList commands = buildReadList();
    m_busyLock.setLocked(true);
    emit tableFrozen(true);
    m_table.clearRows();
    m_engine.start(commands, [this] { readAnswer(); }, [this] { finishRead(); });
}

void ParameterExchange::writeParameters()
{
    if (!startBatch())
        return;
    const QStringList commands = buildWriteList();
    m_busyLock.setLocked(true);
    m_engine.start(commands, [this] { writeAnswer(); }, [this] { finishWrite(); });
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
    if (m_engine.aborted())
        return;
    const QByteArray command = m_engine.lastCommand();
    const QByteArray value = extractAnswerValue(m_index, command, m_link.modemAns());
    addCleanupLine(command, value);
    const QString text = fromModem(command);
    m_table.addRow({submenuText(text), commandText(text), QStringLiteral("opt"), fromModem(value)});
}

void ParameterExchange::finishRead()
{
    if (!m_engine.aborted()) {
        setRawData(fromModem(m_link.modemAnsText()));
        m_link.clearModemAnswers();
    }
    emit tableFrozen(false);
    m_busyLock.setLocked(false);
}

void ParameterExchange::writeAnswer()
{
    if (m_engine.aborted())
        return;
    const QByteArray command = m_engine.lastCommand();
    addCleanupLine(command, extractAnswerValue(m_index, command, m_link.modemAns()));
}

void ParameterExchange::finishWrite()
{
    if (!m_engine.aborted()) {
        setRawData(fromModem(m_link.modemAnsText()));
        m_link.clearModemAnswers();
        if (m_dialogs.confirmBox(QStringLiteral("Do you want store all parameters in internal non-volatile memory?")))
            m_link.sendModemCmd("SAP");
    }
    m_busyLock.setLocked(false);
}

} // namespace z7
