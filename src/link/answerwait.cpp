/*
 * Holds one wait at a time, replaced by each waitFor call, and clears it in tick() on completion
 * or timeout alike, so later ticks return Go until another wait is set.
 */
#include "link/answerwait.h"

#include "link/session.h"

namespace z7 {

void AnswerWait::waitForText(const QByteArray &text, int ticks)
{
    m_kind = Kind::Text;
    intModemAnsTimeOut = ticks;
    intModemAnsLength = 0;
    astrModemAnsWait = text;
}

void AnswerWait::waitForLength(qsizetype length, int ticks)
{
    m_kind = Kind::Length;
    intModemAnsTimeOut = ticks;
    intModemAnsLength = length;
    astrModemAnsWait.clear();
}

void AnswerWait::waitForSettled(const ModemSession &session, int ticks)
{
    m_kind = Kind::Settled;
    intModemAnsTimeOut = ticks;
    intModemAnsLength = 0;
    astrModemAnsWait.clear();
    m_seenSize = session.answer().size();
}

void AnswerWait::clear()
{
    m_kind = Kind::None;
    intModemAnsTimeOut = 0;
    intModemAnsLength = 0;
    astrModemAnsWait.clear();
}

bool AnswerWait::isComplete(const ModemSession &session) const
{
    switch (m_kind) {
    case Kind::Text:
        return session.answer().contains(astrModemAnsWait);
    case Kind::Length:
        return session.answer().size() >= intModemAnsLength;
    case Kind::Settled:
        return session.answersDue() == 0 && session.answer().size() == m_seenSize;
    case Kind::None:
        break;
    }
    return false;
}

AnswerWait::Tick AnswerWait::tick(const ModemSession &session)
{
    if (m_kind == Kind::None)
        return Tick::Go;
    // Checked before the countdown, so an answer arriving on the last tick still counts, and
    // before m_seenSize moves on, since a settled wait compares with the previous tick's size.
    const bool complete = isComplete(session);
    m_seenSize = session.answer().size();
    if (complete) {
        clear();
        return Tick::Go;
    }
    // With 3 ticks, two incomplete ticks return Waiting and the third times out; with 0 the first
    // one does.
    if (intModemAnsTimeOut > 0 && --intModemAnsTimeOut > 0)
        return Tick::Waiting;
    clear();
    return Tick::TimedOut;
}

} // namespace z7
