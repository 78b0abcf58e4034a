#include "modemcmd/commandlist.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "core/modemtext.h"
#include "core/progress.h"
#include "core/textutil.h"
#include "link/modemlink.h"

namespace z7 {

namespace {
constexpr int answerTimeoutTicks = CommandListEngine::answerTimeoutMs / CommandListEngine::tickMs;
const QByteArray noAnswer;
const QByteArray prompt = "\r\ncmd: ";
} // namespace

const QByteArray CommandListEngine::promptPattern = prompt + prompt;

QByteArray refusalIn(const QByteArray &answer)
{
    for (const QByteArray &mark : {QByteArray("*** ERROR: "), QByteArray("*** BAD ARGUMENT")}) {
        const qsizetype at = answer.indexOf(mark);
        if (at < 0)
            continue;
        const qsizetype end = answer.indexOf('\r', at);
        return answer.mid(at, end < 0 ? -1 : end - at);
    }
    return {};
}

CommandListEngine::CommandListEngine(EventLog &eventLog, Dialogs &dialogs, JobProgress &progress, QObject *parent)
    : QObject(parent)
    , m_eventLog(eventLog)
    , m_dialogs(dialogs)
    , m_progress(progress)
{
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
    m_progress.setStatus(statusText(state));
}

const QByteArray &CommandListEngine::answer() const
{
    return m_session ? m_session->answer() : noAnswer;
}

int CommandListEngine::timeOutTicks() const
{
    return m_session ? m_session->wait().timeOutTicks() : 0;
}

bool CommandListEngine::start(ModemSession &session, const QStringList &commands, std::function<void()> onAnswer,
                              std::function<void()> onEnd)
{
    if (isRunning())
        return false;
    m_session = &session;
    m_startMs = session.nowMs();
    m_abortReason.clear();
    m_abortCause = JobCause::None;
    m_refusal.clear();
    strlDoCmdList = commands;
    NOnDoCmdListReadAns = std::move(onAnswer);
    NOnDoCmdListEnd = std::move(onEnd);
    setDoCmdListState(sclGo);
    session.run(*this, tickMs);
    session.wait().waitForSettled(session, answerTimeoutTicks);
    return true;
}

void CommandListEngine::refuseAnswer(const QString &why)
{
    if (stateDoCmdList == sclReadAns)
        m_refusal = why;
}

// Answers still due after the answer time-out: a command sent now could be
// answered by one of them, so nothing is sent. The same when the line settled
// only that late: by then the link may have given up on answers that are
// still to come.
void CommandListEngine::endUnsettled()
{
    const int due = m_session->answersDue();
    abortWith(JobCause::TimeOut, due > 0 ? QStringLiteral("%1 answers of the modem never came").arg(due)
                                         : QStringLiteral("the modem's earlier answers did not settle in time"));
    m_eventLog.addEventError(due > 0 ? QStringLiteral("The modem still owed %1 answers after %2 ms; no command was sent.")
                                           .arg(due)
                                           .arg(answerTimeoutMs)
                                     : QStringLiteral("The modem's answers to what was sent before had not settled "
                                                      "%1 ms later; no command was sent.")
                                           .arg(answerTimeoutMs));
    bolDoCmdListAbort = true;
    setDoCmdListState(sclEnd);
}

// What makes the answer just completed doubtful as this command's own; empty
// when nothing does. The command went out with nothing else owed (so the
// first two prompts after it are its own), and the modem answers straight
// after it: a prompt in front of its own two ended a line the modem printed
// on its own or an answer the link had given up on.
QString CommandListEngine::doubtAboutAnswer() const
{
    const QByteArray &received = m_session->answer();
    if (received.left(received.indexOf(promptPattern)).contains(prompt))
        return QStringLiteral("the answer to %1 came after a prompt that was not its own")
            .arg(printableText(fromModem(astrLastDoCmdListFullCmd)));
    return {};
}

// A value is only ever taken from the answer to its own command: when that
// cannot be told, no answer is handed over any more.
void CommandListEngine::abortWith(JobCause cause, const QString &reason)
{
    m_abortCause = cause;
    m_abortReason = reason;
}

void CommandListEngine::stopUndecided(const QString &why)
{
    abortWith(JobCause::BadAnswer, why);
    m_eventLog.addEventError(
        QStringLiteral("The command list stopped with %1 commands waiting: %2").arg(strlDoCmdList.size()).arg(why));
    bolDoCmdListAbort = true;
    setDoCmdListState(sclAbort);
}

void CommandListEngine::timedOut()
{
    if (stateDoCmdList == sclGo) {
        endUnsettled();
        return;
    }
    abortWith(JobCause::TimeOut, QStringLiteral("no answer to %1").arg(printableText(fromModem(astrLastDoCmdListFullCmd))));
    setDoCmdListState(sclAbort);
    // The box does not hold the engine up: the next ticks abort and end the
    // run while it is shown.
    m_dialogs.show(Dialogs::Box::Info, QStringLiteral("DoCmdList-TimeOut"));
}

void CommandListEngine::interrupted(Interruption why, const QString &reason)
{
    switch (why) {
    case Interruption::LinkLost: abortWith(JobCause::LinkLost, reason); break;
    case Interruption::Overflow: abortWith(JobCause::TooMuchData, reason); break;
    case Interruption::Stop: abortWith(JobCause::Interrupted, reason); break;
    }
    if (why == Interruption::LinkLost) {
        // Nothing can be sent any more: straight to the end.
        m_eventLog.addEventError(QStringLiteral("The link closed while %1 commands were waiting.").arg(strlDoCmdList.size()));
        bolDoCmdListAbort = true;
        setDoCmdListState(sclEnd);
        return;
    }
    m_eventLog.addEventError(QStringLiteral("The command list stopped with %1 commands waiting: %2").arg(strlDoCmdList.size()).arg(reason));
    setDoCmdListState(stateDoCmdList == sclGo ? sclEnd : sclAbort);
    bolDoCmdListAbort = true;
}

void CommandListEngine::act()
{
    ModemSession &session = *m_session;
    switch (stateDoCmdList) {
    case sclGo:
        if (strlDoCmdList.isEmpty()) {
            setDoCmdListState(sclEnd);
            return;
        }
        if (session.nowMs() - m_startMs >= ModemLink::staleAnswerMs) {
            endUnsettled();
            return;
        }
        emit batchStarted();
        m_progress.setShown(true);
        bolDoCmdListAbort = bolDoCmdListError = bolDoCmdListBadArgu = false;
        session.clearAnswers();
        setDoCmdListState(sclNextCmd);
        m_maximum = static_cast<int>(strlDoCmdList.size());
        m_progress.setMaximum(m_maximum);
        m_progress.setCaption(QStringLiteral("Transfer %1 modem parameters...").arg(m_maximum));
        return;
    case sclNextCmd:
        if (strlDoCmdList.isEmpty()) {
            setDoCmdListState(sclEnd);
            return;
        }
        if (const int due = session.answersDue(); due > 0) {
            stopUndecided(QStringLiteral("the modem still owed %1 answers before %2 was sent")
                              .arg(due)
                              .arg(printableText(strlDoCmdList.front())));
            return;
        }
        session.clearAnswer();
        m_progress.setAction(strlDoCmdList.front());
        m_progress.setPosition(m_maximum - static_cast<int>(strlDoCmdList.size()) + 1);
        astrLastDoCmdListFullCmd = toModem(strlDoCmdList.front());
        // The second CR makes the modem prompt a second time.
        session.send('\x1b' + astrLastDoCmdListFullCmd + "\r\r", 2);
        session.wait().waitForText(promptPattern, answerTimeoutTicks);
        setDoCmdListState(sclReadAns);
        return;
    case sclReadAns:
        if (const QString doubt = doubtAboutAnswer(); !doubt.isEmpty()) {
            stopUndecided(doubt);
            return;
        }
        if (NOnDoCmdListReadAns)
            NOnDoCmdListReadAns();
        if (!m_refusal.isEmpty()) {
            stopUndecided(std::exchange(m_refusal, QString()));
            return;
        }
        if (!strlDoCmdList.isEmpty())
            strlDoCmdList.removeFirst();
        checkAnswerForErrors();
        setDoCmdListState(sclNextCmd);
        return;
    case sclAbort:
        bolDoCmdListAbort = true;
        session.send("\r\r", 2);
        setDoCmdListState(sclEnd);
        return;
    case sclEnd:
        break;
    }
    strlDoCmdList.clear();
    emit lastAnswer(ModemSession::shownPart(session.answer()));
    auto onEnd = std::exchange(NOnDoCmdListEnd, nullptr);
    NOnDoCmdListReadAns = nullptr;
    m_session = nullptr;
    m_progress.setShown(false);
    if (onEnd)
        onEnd();
}

void CommandListEngine::checkAnswerForErrors()
{
    const QByteArray &received = m_session->answer();
    const QString sentText = printableText(fromModem(astrLastDoCmdListFullCmd));
    const QString receivedText = printableText(fromModem(received));
    if (received.contains("*** ERROR: ")) {
        bolDoCmdListError = true;
        m_eventLog.addEventError(QStringLiteral("ERROR message response from modem!\r\rCMD send:'%1'\r\rCMD answ:'%2'")
                                     .arg(sentText, receivedText));
    }
    if (received.contains("*** BAD ARGUMENT")) {
        bolDoCmdListBadArgu = true;
        m_eventLog.addEventError(QStringLiteral("BAD ARGUMENT message response from modem!\r\rCMD send:'%1'\r\rCMD answ:'%2'")
                                     .arg(sentText, receivedText));
    }
}

} // namespace z7
