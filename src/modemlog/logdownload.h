#pragma once

#include "core/dialogs.h"
#include "core/progress.h"
#include "link/session.h"
#include "modemcmd/modemjob.h"

#include <QDateTime>
#include <QObject>

namespace z7 {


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
// came. A job: it passes the gate and runs on a 25 ms tick of its session;
// each block is awaited in full and the next one asked for as soon as it is
// complete. A modem that falls silent before the last block it announced
// leaves a partial log: it is still offered, named as partial, and the run
// does not end done.
class ModemLogDownload : public ModemJob, private SessionMachine
{
    Q_OBJECT
public:
    static constexpr int tickMs = 25;
    static constexpr int blockSize = 256;
    // The count goes in two bytes: the most a modem can announce, with room
    // for what it says around the blocks.
    static constexpr qsizetype maxLogBytes = 65536 * blockSize;

    ModemLogDownload(JobEntry &entry, QString logFolder, QObject *parent = nullptr);

    // Takes the modem conversation and starts; false while another job
    // holds it (the operator has been told).
    bool start();

    void setReadLogState(TStateReadLog state);
    static QString statusText(TStateReadLog state);

    TStateReadLog state() const { return stateReadLog; }
    int blocksMax() const { return intBlocksMax; }
    int blocksPos() const { return intBlocksPos; }
    JobProgress &progress() { return m_progress; }
    const JobProgress &progress() const { return m_progress; }

    // "<date-time> - Modem Logfile.txt", or "... (partial).txt".
    static QString proposedFileName(const QDateTime &when, bool partial = false);

protected:
    void begin() override;
    void report(const JobResult &result) override;

private:
    void act() override;
    void timedOut() override;
    void interrupted(Interruption why, const QString &reason) override;
    bool atEnd() const override { return stateReadLog == srlEnd; }
    void askToSave();
    void askForFile(const FileDialogRequest &request);
    void saveTo(const QString &name, FileDialogRequest request);
    void savingDone();
    void endWith(JobOutcome outcome, JobCause cause, const QString &reason);
    int blocksReceived() const;

    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    QString m_logFolder;
    JobProgress m_progress;
    TStateReadLog stateReadLog = srlEnd;
    int intBlocksMax = 0;
    int intBlocksPos = 0;
    qsizetype m_answerSeen = -1;   // answer size at the last tick before SYN
    int m_quietWaits = 0;
    qsizetype m_logBytes = 0;      // the log's part of the answer
    int m_blocksBeforeAbort = 0;
    bool m_asking = false;         // the save question or dialog is open
    QByteArray m_log;              // what is offered for saving
    bool m_partial = false;        // the modem fell silent before its last block
    QString m_saveError;           // why the last save failed
    JobResult m_ending;
};

} // namespace z7
