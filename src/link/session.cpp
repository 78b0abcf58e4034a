/*
 * Runs one job's exchange with the modem. Arriving bytes gather in the answer and transcript
 * buffers, while a timer tick checks the wait and calls the machine's act() or timedOut().
 * Interruptions are only noted when they occur and reach the machine on a later tick. Ticks do
 * nothing before run() has set a machine, and after end() nothing is sent or collected.
 */
#include "link/session.h"

#include "core/clock.h"
#include "link/modemlink.h"

namespace z7 {

namespace {
QString sizeText(qsizetype bytes)
{
    // 4194304 gives "4 MiB", 1500000 gives "1500000 bytes".
    return bytes % (1024 * 1024) == 0 ? QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024))
                                      : QStringLiteral("%1 bytes").arg(bytes);
}
} // namespace

ModemSession::ModemSession(ModemLink &link, QString job)
    : QObject(&link)
    , m_link(link)
    , m_job(std::move(job))
    , m_ticker(link.clock().createTimer())
{
    m_ticker->onTimeout = [this] { tick(); };
}

ModemSession::~ModemSession()
{
    end();
}

bool ModemSession::isModemOpen() const
{
    return m_link.isModemOpen();
}

Clock &ModemSession::clock() const
{
    return m_link.clock();
}

qint64 ModemSession::nowMs() const
{
    return m_link.clock().nowMs();
}

void ModemSession::sendCommand(const QByteArray &command)
{
    send('\x1b' + command + '\r', 1);
}

void ModemSession::send(const QByteArray &bytes, int answersDue)
{
    if (!m_ended)
        m_link.write(bytes, answersDue);
}

qint32 ModemSession::sendBuf(const char *data, qint32 size)
{
    return m_ended ? 0 : m_link.writeBlock(data, size);
}

void ModemSession::clearAnswers()
{
    m_answer.clear();
    m_transcript.clear();
    m_transcriptCut = false;
}

int ModemSession::answersDue() const
{
    return m_link.answersDue();
}

void ModemSession::collect(const QByteArray &bytes)
{
    if (m_ended || m_overflowed)
        return;
    // An answer of exactly m_answerLimit bytes still fits. Once the limit is passed, m_overflowed
    // stays set, so later bytes are dropped even after clearAnswers().
    if (m_answer.size() + bytes.size() > m_answerLimit) {
        // The buffers go at once; the job ends on its next tick.
        m_overflowed = true;
        m_answer = QByteArray();
        m_transcript = QByteArray();
        interrupt(SessionMachine::Interruption::Overflow,
                  QStringLiteral("the modem sent more than %1 without a prompt").arg(sizeText(m_answerLimit)));
        return;
    }
    m_answer += bytes;
    if (m_transcript.size() + bytes.size() <= transcriptLimit) {
        m_transcript += bytes;
    } else if (!m_transcriptCut) {
        m_transcriptCut = true;
        m_transcript += leftOutNote;
    }
    emit answerGrew();
    // The ticker is stopped while act() runs, so bytes arriving during an action cannot start
    // another one from here.
    if (m_reactOnArrival && m_machine && m_ticker->isActive() && m_wait.isWaiting() && m_wait.isComplete(*this))
        tick();
}

QByteArray ModemSession::shownPart(const QByteArray &text)
{
    if (text.size() <= transcriptLimit)
        return text;
    return text.left(transcriptLimit) + leftOutNote;
}

void ModemSession::run(SessionMachine &machine, int tickMs)
{
    if (m_ended)
        return;
    m_machine = &machine;
    m_tickMs = tickMs;
    // Wait and reaction mode start afresh for each machine, so set them after run(), not before.
    m_wait.clear();
    m_reactOnArrival = false;
    m_ticker->start(tickMs);
}

void ModemSession::tick()
{
    if (m_ended || !m_machine || m_inTick)
        return;
    m_inTick = true;
    SessionMachine *machine = m_machine;
    if (m_interrupted) {
        m_interrupted = false;
        m_wait.clear();
        // Keeps the first interruption delivered unless the link is lost later: Stop followed by
        // LinkLost reads as LinkLost, while LinkLost followed by Stop stays LinkLost.
        if (!m_delivered || m_interruption == SessionMachine::Interruption::LinkLost) {
            m_delivered = m_interruption;
            m_deliveredReason = m_interruptReason;
        }
        machine->interrupted(m_interruption, m_interruptReason);
    }
    switch (m_wait.tick(*this)) {
    case AnswerWait::Tick::Waiting:
        m_inTick = false;
        return;
    case AnswerWait::Tick::TimedOut:
        machine->timedOut();
        m_inTick = false;
        return;
    case AnswerWait::Tick::Go:
        break;
    }
    // The action runs with the tick stopped; the next tick comes a whole
    // interval after it, unless the action was the end state's.
    m_ticker->stop();
    // Asked before act(), because the action may move the machine to another state.
    const bool ending = machine->atEnd();
    machine->act();
    // The action may have called end() or run(); the ticker is then left as they set it.
    if (!m_ended && !ending && m_machine == machine && !m_ticker->isActive())
        m_ticker->start(m_tickMs);
    m_inTick = false;
}

void ModemSession::interrupt(SessionMachine::Interruption why, const QString &reason)
{
    // A lost link outranks whatever has not been acted on yet.
    if (m_ended || (m_interrupted && why != SessionMachine::Interruption::LinkLost))
        return;
    // Without a machine this stays pending, since run() does not reset it, and is delivered on the
    // first tick.
    m_interrupted = true;
    m_interruption = why;
    m_interruptReason = reason;
}

void ModemSession::requestStop(const QString &reason)
{
    interrupt(SessionMachine::Interruption::Stop, reason);
}

void ModemSession::end()
{
    if (m_ended)
        return;
    // Set first, so that calls made back into the session during the steps below do nothing.
    m_ended = true;
    m_ticker->stop();
    m_machine = nullptr;
    m_wait.clear();
    m_answer = QByteArray();
    m_transcript = QByteArray();
    m_link.sessionEnded(*this);
    emit ended();
    // Deletion is deferred because end() can be called from act(), after which tick() still reads
    // members.
    deleteLater();
}

} // namespace z7
