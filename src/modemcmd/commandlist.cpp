#include "modemcmd/commandlist.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "core/textutil.h"
#include "link/modemlink.h"

namespace z7 {

const QByteArray CommandListEngine::promptPattern = "\r\ncmd: \r\ncmd: ";

CommandListEngine::CommandListEngine(ModemLink &link, EventLog &eventLog, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_link(link)
    , m_eventLog(eventLog)
    , m_dialogs(dialogs)
{
    timDoCmdList.setInterval(tickMs);
    timDoCmdList.setTimerType(Qt::PreciseTimer);
    connect(&timDoCmdList, &QTimer::timeout, this, &CommandListEngine::tick);
    connect(&m_link, &ModemLink::linkStateChanged, this, &CommandListEngine::linkStateChanged);
}

QString CommandListEngine::statusText(TStateDoCmdList state)
{
    switch (state) {
    case sclGo: return QStringLiteral("GO!");
    case sclNextCmd: return QStringLiteral("Send next CMD...");
    case sclReadAns: return QStringLiteral("Wait of modem answer...");
    case sclAbort: return QStringLiteral("ABORT!!!");
    case sclEnd: break;
    }
    return QStringLiteral("END!");
}

void CommandListEngine::setDoCmdListState(TStateDoCmdList state)
{
    stateDoCmdList = state;
    emit statusChanged(statusText(state));
}

bool CommandListEngine::start(const QStringList &commands, std::function<void()> onAnswer, std::function<void()> onEnd,
                              int preambleCommands)
{
    if (isRunning())
        return false;
    m_preambleCommands = preambleCommands;
    m_preambleTicks = answerTimeoutMs / tickMs;
    m_preambleSeen = -1;
    strlDoCmdList = commands;
    NOnDoCmdListReadAns = std::move(onAnswer);
    NOnDoCmdListEnd = std::move(onEnd);
    setDoCmdListState(sclGo);
    timDoCmdList.start();
    return true;
}

// The modem prompts once per preamble command. The run starts when all those
// prompts have come and the line has been quiet for a tick, or when the
// answer time-out has passed.
bool CommandListEngine::preambleAnswered()
{
    if (m_preambleCommands <= 0)
        return true;
    const QByteArray &answer = m_link.modemAns();
    const qsizetype prompts = answer.count("\r\ncmd: ");
    const bool quiet = answer.size() == m_preambleSeen;
    m_preambleSeen = answer.size();
    if ((prompts >= m_preambleCommands && quiet) || !m_link.isModemOpen()) {
        m_preambleCommands = 0;
        return true;
    }
    if (--m_preambleTicks > 0)
        return false;
    if (prompts < m_preambleCommands)
        m_eventLog.addEventError(QStringLiteral("The modem answered %1 of %2 preamble commands in time.")
                                     .arg(prompts)
                                     .arg(m_preambleCommands));
    m_preambleCommands = 0;
    return true;
}

// A link closed under a run ends it through its abort and end path.
void CommandListEngine::linkStateChanged(bool open)
{
    if (open || !isRunning() || stateDoCmdList == sclAbort || stateDoCmdList == sclEnd)
        return;
    m_eventLog.addEventError(QStringLiteral("The link closed while %1 commands were waiting.").arg(strlDoCmdList.size()));
    intDoCmdListTimeOut = 0;
    m_preambleCommands = 0;
    setDoCmdListState(sclAbort);
}

void CommandListEngine::tick()
{
    if (stateDoCmdList == sclGo && !preambleAnswered())
        return;
    const bool found = m_link.modemAns().contains(promptPattern);
    if (intDoCmdListTimeOut > 0 && !found) {
        if (--intDoCmdListTimeOut == 0) {
            setDoCmdListState(sclAbort);
            // The box must not hold the engine up: it opens after this tick
            // and the next ticks abort and end the run while it is shown.
            QTimer::singleShot(0, this, [this] { m_dialogs.infoBox(QStringLiteral("DoCmdList-TimeOut")); });
        }
        return;
    }
    if (found)
        intDoCmdListTimeOut = 0;
    timDoCmdList.stop();
    const bool ending = stateDoCmdList == sclEnd;
    act(stateDoCmdList);
    if (!ending)
        timDoCmdList.start();
}

void CommandListEngine::act(TStateDoCmdList state)
{
    switch (state) {
    case sclGo:
        if (strlDoCmdList.isEmpty()) {
            setDoCmdListState(sclEnd);
            return;
        }
        emit batchStarted();
        emit panelVisible(true);
        bolDoCmdListAbort = bolDoCmdListError = bolDoCmdListBadArgu = false;
        intDoCmdListTimeOut = 0;
        m_link.startLogModemAns();
        setDoCmdListState(sclNextCmd);
        m_maximum = static_cast<int>(strlDoCmdList.size());
        emit progressMaximumChanged(m_maximum);
        emit captionChanged(QStringLiteral("Transfer %1 modem parameters...").arg(m_maximum));
        return;
    case sclNextCmd:
        if (strlDoCmdList.isEmpty()) {
            setDoCmdListState(sclEnd);
            return;
        }
        m_link.clearModemAns();
        emit actionChanged(strlDoCmdList.front());
        emit progressChanged(m_maximum - static_cast<int>(strlDoCmdList.size()) + 1);
        astrLastDoCmdListFullCmd = toModem(strlDoCmdList.front());
        m_link.sendModemRaw('\x1b' + astrLastDoCmdListFullCmd + "\r\r");
        intDoCmdListTimeOut = answerTimeoutMs / timDoCmdList.interval();
        setDoCmdListState(sclReadAns);
        return;
    case sclReadAns:
        if (NOnDoCmdListReadAns)
            NOnDoCmdListReadAns();
        if (!strlDoCmdList.isEmpty())
            strlDoCmdList.removeFirst();
        checkAnswerForErrors();
        setDoCmdListState(sclNextCmd);
        return;
    case sclAbort:
        bolDoCmdListAbort = true;
        m_link.sendModemRaw("\r\r");
        setDoCmdListState(sclEnd);
        return;
    case sclEnd:
        break;
    }
    strlDoCmdList.clear();
    m_link.stopLogModemAns();
    emit lastAnswer(m_link.modemAns());
    auto onEnd = std::exchange(NOnDoCmdListEnd, nullptr);
    NOnDoCmdListReadAns = nullptr;
    if (onEnd)
        onEnd();
    emit panelVisible(false);
}

void CommandListEngine::checkAnswerForErrors()
{
    const QByteArray &answer = m_link.modemAns();
    const QString sent = printableText(fromModem(astrLastDoCmdListFullCmd));
    const QString received = printableText(fromModem(answer));
    if (answer.contains("*** ERROR: ")) {
        bolDoCmdListError = true;
        m_eventLog.addEventError(QStringLiteral("ERROR message response from modem!\r\rCMD send:'%1'\r\rCMD answ:'%2'")
                                .arg(sent, received));
    }
    if (answer.contains("*** BAD ARGUMENT")) {
        bolDoCmdListBadArgu = true;
        m_eventLog.addEventError(QStringLiteral("BAD ARGUMENT message response from modem!\r\rCMD send:'%1'\r\rCMD answ:'%2'")
                                .arg(sent, received));
    }
}

} // namespace z7
