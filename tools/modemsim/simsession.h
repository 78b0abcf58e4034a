#pragma once

#include "core/clock.h"

#include <QByteArray>
#include <QObject>
#include <QRandomGenerator>

#include <deque>
#include <memory>

namespace z7::sim {

class SimModem;

// One link's view of the modem: the command interpreter, the byte-level
// firmware and log exchanges, and the modem's timing on that link (answers
// after a latency and in pieces, status lines of its own while idle).
class SimSession : public QObject
{
    Q_OBJECT
public:
    explicit SimSession(SimModem &modem, Clock &clock = QtClock::instance(), QObject *parent = nullptr);

    void receive(const QByteArray &bytes);
    bool inCommandMode() const { return m_mode == Mode::Command; }
    int commandCount() const { return m_commands; }
    bool isChattering() const { return m_chatterOn && chatterInterval() > 0; }

signals:
    void output(const QByteArray &bytes);
    void dropRequested();

private:
    enum class Mode { Command, FirmwareStart, FirmwareCount, FirmwareSectors, LogStart, LogBlocks };

    // The command line (simsession.cpp).
    void commandByte(char byte);
    void runLine(const QByteArray &line);
    QByteArray answerFor(const QByteArray &text);
    bool switchesChatter(const QByteArray &upper);

    // The transfers (simloader.cpp).
    void enterTransfer(Mode mode);
    void armTransferTimer();
    QByteArray firmwareBytes(const QByteArray &bytes);
    QByteArray flashInformation() const;
    QByteArray leaveLoader();
    void logByte(char byte);
    bool dropAtStep();
    void transferTimedOut();
    void backToCommands();

    // What leaves the modem (simsession.cpp).
    void takeTurn(bool costsTime);
    void send(const QByteArray &bytes);
    void queue(const QByteArray &bytes, int delayMs);
    void sendDue();
    bool isIdle() const;
    int chatterInterval() const;
    void scheduleChatter();
    void chatter();

    SimModem &m_modem;
    Mode m_mode = Mode::Command;
    QByteArray m_line;
    int m_commands = 0;
    int m_step = 0;
    QByteArray m_pending;
    int m_sectorsTotal = 0;
    int m_sectorsDone = 0;
    QByteArray m_image;
    int m_blocksSent = 0;
    int m_blocksTotal = 0;

    struct Piece
    {
        qint64 dueMs;
        QByteArray bytes;
    };
    Clock &m_clock;
    std::deque<Piece> m_queue;      // answers waiting for their time
    qint64 m_lastDueMs = 0;
    qint64 m_busyUntilMs = 0;       // a slow modem is done with the lines received so far
    qint64 m_lastReceivedMs;
    QRandomGenerator m_random;
    bool m_chatterOn = true;
    int m_chatterLine = 0;
    std::unique_ptr<ClockTimer> m_sendTimer;
    std::unique_ptr<ClockTimer> m_chatterTimer;
    std::unique_ptr<ClockTimer> m_transferTimer;
};

} // namespace z7::sim
