#pragma once

#include "core/dialogs.h"
#include "firmware/updatestep.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>

namespace z7 {

class EventLog;
class ModemSession;

// The questions between the flash information and the sector count when the
// image may not be newer than the flash: its time stamp unknown, or not
// older than the image. They stay open while the session ticks on. The
// modem's loader waits only so long for the count meanwhile: an answer that
// comes later ends the loader and starts it again, and then holds only for
// the flash it was given for.
class DateQuestions
{
public:
    // The loader gives up after 5 s without a byte from us. A question
    // answered later than this is taken up by starting the loader again:
    // the sector count only ever goes to a loader that waits for it.
    static constexpr int defaultLoaderPatienceMs = 4500;

    enum class State {
        NotAsked,           // the flash information has just been read
        Asking,             // a question is open; the loader waits for the sector count
        AskingLoaderGone,   // a question is open; the loader has said something meanwhile: it gave up
        WentOn,             // the operator went on in time, or nothing needed asking: the count comes next
        Stopped,            // the operator stopped the update
        RestartingLoader,   // a late answer: the loader was ended and the modem's prompt is awaited
        AnswerHeld          // the loader was started again; the answer holds for the flash it was given for
    };

    // What the questions go by.
    struct Facts
    {
        QDate imageDate;
        QDate flashDate;
        QByteArray flashStamp;       // the flash's time stamp as text: "unknown ..." when the loader did not tell
        QByteArray flashCodes;       // the loader's flash information as it came
        qint64 loaderWaitsSinceMs;   // the last byte the loader got from us
    };

    DateQuestions(Dialogs &dialogs, EventLog &eventLog);

    // How long a question may stay open before the loader is taken for gone.
    void setLoaderPatienceMs(int milliseconds) { m_loaderPatienceMs = milliseconds; }
    State state() const { return m_state; }

    // Nothing asked and nothing held; an answer still to come counts no
    // more. As an update starts and whenever it ends or aborts.
    void reset();
    // The flash information has been read: the questions come, or, once the
    // loader was started again after a late answer, that answer holds for
    // the same flash only.
    UpdateStep afterFlashInfo(const QByteArray &flashCodes) const;
    // The action while the questions are due: asks them, watches the loader
    // while they are open and says what their answers lead to. An answer
    // given later is acted on by a tick of the session's own.
    UpdateStep act(ModemSession &session, const Facts &facts);

private:
    bool isAsking() const { return m_state == State::Asking || m_state == State::AskingLoaderGone; }
    UpdateStep answered() const;
    void askAboutStamp(ModemSession &session, const Facts &facts);
    void askAboutDate(ModemSession &session, const Facts &facts);
    void ask(ModemSession &session, Question id, const QString &question, const QString &stopReason,
             std::function<void()> then);
    void goOn(ModemSession &session, const Facts &facts);
    void restartLoader(ModemSession &session, const QByteArray &flashCodes, qint64 silenceMs);

    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    int m_loaderPatienceMs = defaultLoaderPatienceMs;
    State m_state = State::NotAsked;
    quint64 m_question = 0;   // the open question's number: an answer to another one is ignored
    QString m_stopReason;
    QByteArray m_answeredFlash;
};

} // namespace z7
