#pragma once

#include "modemcmd/modemdata.h"
#include "link/session.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace z7 {

class EventLog;
class ModemLink;

// The result of parsing an identification answer; `error` tells why the
// parse of the version records stopped early (empty when it did not).
struct IdentificationResult
{
    QStringList lines;
    QString error;
};

// Parses the collected identification answer into the modem record:
// serial number, pass key, version records (model, firmware, BIOS,
// attribute, identification word XOR mask).
IdentificationResult parseIdentification(const QByteArray &answer, quint32 idMask, TModemData &data);

// Asks the modem who it is and keeps the answer in the modem's record: the
// gate that every modem job passes (see JobEntry). It runs on the job's
// session tick: nothing here waits inside a call.
class ModemIdentifier : public QObject, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 10;
    // After the last frame, how long the modem may take to answer them all.
    static constexpr int answerTimeoutMs = 3000;
    // Before the first frame, how long answers still due may take to come.
    static constexpr int settleTimeoutMs = 3000;

    ModemIdentifier(ModemLink &link, TModemData &record, EventLog &eventLog, quint32 idMask, QObject *parent = nullptr);

    quint32 idMask() const { return m_idMask; }

    // The gate on the session of the job that needs a modem: connects when
    // the link is closed, waits until the modem has answered everything sent
    // before, sends the identification sequence, ends once the modem has
    // answered it all (bounded), parses it, and tells whether a known model
    // answered. The job gets its session's tick back with `done`.
    void detect(ModemSession &session, std::function<void(bool detected)> done);
    bool isDetecting() const { return m_session != nullptr; }
    // The last identification ran out of time before the modem had answered
    // all of it: a silent modem rather than an unknown one.
    bool answersMissing() const { return m_answersMissing; }

    QString modemInfoText() const;
    bool aesKeyItemVisible() const { return m_aesVisible; }
    // The answer of the last identification, one line per line.
    const QStringList &lastAnswerLines() const { return m_lines; }

signals:
    void aesKeyItemVisibilityChanged(bool visible);

private:
    enum class Step { Connect, Settle, Frames, Answers, Parse, Done };

    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return m_step == Step::Done; }
    void startFrames();
    void sendNextFrame();
    void parse();
    void finish(bool detected);

    ModemLink &m_link;
    TModemData &m_record;
    EventLog &m_eventLog;
    quint32 m_idMask;
    bool m_aesVisible = true;   // visible until the first identification
    QStringList m_lines;

    ModemSession *m_session = nullptr;
    std::function<void(bool)> m_done;
    Step m_step = Step::Done;
    int m_nextFrame = 0;
    qint64 m_nextFrameAt = 0;
    bool m_detected = false;
    bool m_answersMissing = false;
    bool m_connectStarted = false;
};

} // namespace z7
