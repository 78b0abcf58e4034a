#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace z7 {

class Dialogs;
class EventLog;
class ModemLink;

enum TStateDoCmdList : quint8 { sclGo = 0, sclNextCmd = 1, sclReadAns = 2, sclAbort = 3, sclEnd = 4 };

// Sends a queue of modem commands one at a time (ESC, command, CR, CR) and
// hands each answer to its client once the prompt has come twice; gives up
// after 3000 ms without it. Runs on a 10 ms timer and reports its progress
// through signals that the progress panel shows.
class CommandListEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int tickMs = 10;
    static constexpr int answerTimeoutMs = 3000;
    static const QByteArray promptPattern;   // "\r\ncmd: \r\ncmd: "

    CommandListEngine(ModemLink &link, EventLog &eventLog, Dialogs &dialogs, QObject *parent = nullptr);

    // What a client does: fill the queue, install the answer and end
    // callbacks, set sclGo and start the timer. A client that has just sent
    // a preamble of `preambleCommands` frames (collecting their answers)
    // lets the engine wait for their prompts before the first command, so
    // that no command is answered by a preamble's prompts. False, and
    // nothing changes, while a run is going on.
    bool start(const QStringList &commands, std::function<void()> onAnswer, std::function<void()> onEnd,
               int preambleCommands = 0);
    bool isRunning() const { return timDoCmdList.isActive(); }

    // One tick of the timer (timDoCmdListTimer).
    void tick();
    void setDoCmdListState(TStateDoCmdList state);
    static QString statusText(TStateDoCmdList state);

    TStateDoCmdList state() const { return stateDoCmdList; }
    const QStringList &queue() const { return strlDoCmdList; }
    const QByteArray &lastCommand() const { return astrLastDoCmdListFullCmd; }
    int timeOutTicks() const { return intDoCmdListTimeOut; }
    bool aborted() const { return bolDoCmdListAbort; }
    bool hadError() const { return bolDoCmdListError; }
    bool hadBadArgument() const { return bolDoCmdListBadArgu; }
    QTimer &timer() { return timDoCmdList; }

signals:
    void panelVisible(bool visible);
    void captionChanged(const QString &caption);
    void statusChanged(const QString &status);
    void actionChanged(const QString &action);
    void progressMaximumChanged(int maximum);
    void progressChanged(int position);
    void batchStarted();                          // the cleaned-up text starts afresh
    void lastAnswer(const QByteArray &answer);    // the raw text of the last answer, at the end

private:
    void act(TStateDoCmdList state);
    bool preambleAnswered();
    void linkStateChanged(bool open);
    void checkAnswerForErrors();

    ModemLink &m_link;
    EventLog &m_eventLog;
    Dialogs &m_dialogs;
    QTimer timDoCmdList;
    QStringList strlDoCmdList;
    int intDoCmdListTimeOut = 0;
    TStateDoCmdList stateDoCmdList = sclEnd;
    bool bolDoCmdListAbort = false;
    bool bolDoCmdListError = false;
    bool bolDoCmdListBadArgu = false;
    std::function<void()> NOnDoCmdListReadAns;
    std::function<void()> NOnDoCmdListEnd;
    QByteArray astrLastDoCmdListFullCmd;
    int m_maximum = 0;
    int m_preambleCommands = 0;
    int m_preambleTicks = 0;
    qsizetype m_preambleSeen = -1;
};

} // namespace z7
