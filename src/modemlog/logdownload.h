#pragma once

#include "core/dialogs.h"
#include "core/progress.h"
#include "link/session.h"

#include <QDateTime>
#include <QObject>

namespace z7 {

class EventLog;
class ModemIdentifier;
class ModemLink;

enum TStateReadLog : quint8 {
    srlGo,
    srlGet,
    srlSendHsGo,
    srlReadGo,
    srlReadNextBlock,
    srlReadWait,
    srlSave,
    srlAbort,
    srlEnd
};

// Downloads the modem's log: "sys log get", the SYN handshake, a two-byte
// block count, then one ACK per 256-byte block, and offers to save what
// came. Takes the modem conversation, passes the gate, and runs on a 25 ms
// tick of its session; each block is awaited in full and the next one asked
// for as soon as it is complete.
class ModemLogDownload : public QObject, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 25;
    static constexpr int blockSize = 256;
    // The count goes in two bytes: the most a modem can announce, with room
    // for what it says around the blocks.
    static constexpr qsizetype maxLogBytes = 65536 * blockSize;

    ModemLogDownload(ModemLink &link, ModemIdentifier &identifier, Dialogs &dialogs, EventLog &eventLog,
                     QString logFolder, QObject *parent = nullptr);

    // Takes the modem conversation and starts; tells the operator and does
    // nothing while another job holds it.
    bool start();
    bool isRunning() const { return m_session != nullptr; }
    // Ends a running download through its abort path (ESC to the modem).
    void stop(const QString &reason);

    void setReadLogState(TStateReadLog state);
    static QString statusText(TStateReadLog state);

    TStateReadLog state() const { return stateReadLog; }
    int blocksMax() const { return intBlocksMax; }
    int blocksPos() const { return intBlocksPos; }
    JobProgress &progress() { return m_progress; }
    const JobProgress &progress() const { return m_progress; }
    ModemSession *session() const { return m_session; }

    static QString proposedFileName(const QDateTime &when);

signals:
    void finished();

private:
    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return stateReadLog == srlEnd; }
    void begin();
    void askToSave();
    void askForFile(const FileDialogRequest &request);
    void saveTo(const QString &name, FileDialogRequest request);
    void savingDone();
    int blocksReceived() const;

    ModemLink &m_link;
    ModemIdentifier &m_identifier;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    QString m_logFolder;
    JobProgress m_progress;
    ModemSession *m_session = nullptr;
    TStateReadLog stateReadLog = srlEnd;
    int intBlocksMax = 0;
    int intBlocksPos = 0;
    qsizetype m_answerSeen = -1;   // answer size at the last tick before SYN
    int m_quietWaits = 0;
    qsizetype m_logBytes = 0;      // the log's part of the answer
    int m_blocksBeforeAbort = 0;
    bool m_asking = false;         // the save question or dialog is open
    QByteArray m_log;              // what is offered for saving
};

} // namespace z7
