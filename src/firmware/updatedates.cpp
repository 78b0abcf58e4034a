#include "firmware/updatedates.h"

#include "core/dialogs.h"
#include "core/eventlog.h"
#include "firmware/flashinfo.h"
#include "firmware/loadertext.h"
#include "link/session.h"

namespace z7 {

namespace {
using loader::hexText;
using loader::nak;
using loader::secondsText;
using Next = UpdateStep::Next;
} // namespace

DateQuestions::DateQuestions(Dialogs &dialogs, EventLog &eventLog)
    : m_dialogs(dialogs)
    , m_eventLog(eventLog)
{
}

void DateQuestions::reset()
{
    m_state = State::NotAsked;
    m_stopReason.clear();
    m_answeredFlash.clear();
}

UpdateStep DateQuestions::afterFlashInfo(const QByteArray &flashCodes) const
{
    if (m_state != State::AnswerHeld)
        return UpdateStep::to(Next::AskAboutDates);
    if (flashCodes != m_answeredFlash) {
        return UpdateStep::abort(UpdateOutcome::Failed,
                                 QStringLiteral("the flash information changed after the date question (%1 then, %2 now)")
                                     .arg(hexText(m_answeredFlash), hexText(flashCodes)));
    }
    return UpdateStep::to(Next::StartTransfer);
}

UpdateStep DateQuestions::act(ModemSession &session, const Facts &facts)
{
    switch (m_state) {
    case State::NotAsked:
        askAboutStamp(session, facts);
        return answered();   // nothing to ask, or an answer given at once
    case State::Asking:
    case State::AskingLoaderGone:
        if (!session.answer().isEmpty()) {
            m_state = State::AskingLoaderGone;   // what it says meanwhile is not kept
            session.clearAnswer();
        }
        return UpdateStep::to(Next::Stay);
    case State::WentOn:
    case State::Stopped:
        return answered();
    case State::RestartingLoader:
        // The modem's prompt has come: the loader is started anew.
        m_state = State::AnswerHeld;
        return UpdateStep::to(Next::StartLoader);
    case State::AnswerHeld:
        break;
    }
    return UpdateStep::to(Next::Stay);
}

UpdateStep DateQuestions::answered() const
{
    if (m_state == State::WentOn)
        return UpdateStep::to(Next::StartTransfer);
    if (m_state == State::Stopped)
        return UpdateStep::abort(UpdateOutcome::Stopped, m_stopReason);
    return UpdateStep::to(Next::Stay);
}

void DateQuestions::askAboutStamp(ModemSession &session, const Facts &facts)
{
    if (!facts.flashStamp.contains(flashUnknown)) {
        askAboutDate(session, facts);
        return;
    }
    ask(session, Question::AbortUnknownFlashDate, QStringLiteral("Unknown flash time stamp!\n\rDo you want abort?"),
        QStringLiteral("the operator stopped it at the unknown flash time stamp"),
        [this, &session, facts] { askAboutDate(session, facts); });
}

void DateQuestions::askAboutDate(ModemSession &session, const Facts &facts)
{
    if (facts.imageDate > facts.flashDate) {
        goOn(session, facts);
        return;
    }
    ask(session, Question::AbortNotNewerImage,
        QStringLiteral("Flash time stamp higher or the same then file time stamp!\n\rDo you want abort?"),
        QStringLiteral("the operator stopped it at the flash date question"),
        [this, &session, facts] { goOn(session, facts); });
}

// The question stays open while the session ticks on; its answer comes
// whenever the operator gives it. Only the answer to the open question of
// this update counts.
void DateQuestions::ask(ModemSession &session, Question id, const QString &question, const QString &stopReason,
                        std::function<void()> then)
{
    if (m_state == State::NotAsked)
        m_state = State::Asking;
    const quint64 number = ++m_question;
    m_dialogs.ask(id, question, [this, &session, number, stopReason, then = std::move(then)](bool abort) {
        if (number != m_question || !isAsking())
            return;
        if (abort) {
            m_stopReason = stopReason;
            m_state = State::Stopped;
        } else {
            then();
        }
        // The update acts on the answer at once: an answer given at once is
        // taken up by the action that asked (the session ticks no deeper),
        // a later one by a tick of its own. A question asked on meanwhile
        // is left to its own answer.
        if (number == m_question && (m_state == State::WentOn || m_state == State::Stopped))
            session.tick();
    });
}

// The operator went on, or nothing needed asking.
void DateQuestions::goOn(ModemSession &session, const Facts &facts)
{
    if (m_state == State::NotAsked) {
        m_state = State::WentOn;
        return;
    }
    // The loader waits only so long for the sector count, and says so when
    // it gives up. Sent after that, the count would land on the modem's
    // command line: the loader is started again instead.
    const qint64 silence = session.nowMs() - facts.loaderWaitsSinceMs;
    if (m_state == State::AskingLoaderGone || !session.answer().isEmpty() || silence >= m_loaderPatienceMs) {
        restartLoader(session, facts.flashCodes, silence);
        return;
    }
    m_state = State::WentOn;
}

// NAK ends a loader that still waits; ESC CR then gets the prompt of a fresh
// command line (ESC drops the NAK where the loader had already left).
void DateQuestions::restartLoader(ModemSession &session, const QByteArray &flashCodes, qint64 silenceMs)
{
    m_answeredFlash = flashCodes;
    m_eventLog.addEventInfo(QStringLiteral("FIRMWARE UPDATE: the answer came after %1 s; the modem's loader is started again")
                                .arg(secondsText(silenceMs)));
    session.clearAnswer();
    session.send(QByteArray(1, nak));
    session.sendCommand(QByteArray());
    session.wait().waitForText("cmd: ");
    m_state = State::RestartingLoader;
}

} // namespace z7
