#pragma once

#include "modemcmd/answerwait.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace z7 {

class Dialogs;
class EventLog;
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
// came. Runs on a 25 ms tick while it holds the modem conversation, and
// reports its progress through the same signals as the command-list engine.
class ModemLogDownload : public QObject
{
    Q_OBJECT
public:
    static constexpr int tickMs = 25;
    static constexpr int blockSize = 256;

    ModemLogDownload(ModemLink &link, Dialogs &dialogs, EventLog &eventLog, QString logFolder,
                     QObject *parent = nullptr);

    // Takes the modem conversation and starts with srlGo; tells the operator
    // and does nothing while another job holds it.
    bool start();
    bool isRunning() const { return timReadLog.isActive() || stateReadLog != srlEnd; }

    // One tick of the timer (timReadLog).
    void tick();
    void setReadLogState(TStateReadLog state);
    static QString statusText(TStateReadLog state);

    TStateReadLog state() const { return stateReadLog; }
    int blocksMax() const { return intBlocksMax; }
    int blocksPos() const { return intBlocksPos; }
    const AnswerWait &answerWait() const { return m_wait; }
    QTimer &timer() { return timReadLog; }

    static QString proposedFileName(const QDateTime &when);

signals:
    void panelVisible(bool visible);
    void captionChanged(const QString &caption);
    void statusChanged(const QString &status);
    void actionChanged(const QString &action);
    void progressMaximumChanged(int maximum);
    void progressChanged(int position);

private:
    void act(TStateReadLog state);
    void timedOut();
    void saveLog();
    void linkStateChanged(bool open);
    int blocksReceived() const;

    ModemLink &m_link;
    Dialogs &m_dialogs;
    EventLog &m_eventLog;
    QString m_logFolder;
    QTimer timReadLog;
    TStateReadLog stateReadLog = srlEnd;
    AnswerWait m_wait;
    int intBlocksMax = 0;
    int intBlocksPos = 0;
    bool m_linkLost = false;
    qsizetype m_answerSeen = -1;   // answer size at the last tick before SYN
    int m_quietWaits = 0;
    qsizetype m_logBytes = 0;      // the log's part of the answer buffer
};

} // namespace z7
