#pragma once

#include "modemsim/simconfig.h"
#include "params/description.h"

#include <QMap>
#include <QObject>

namespace z7::sim {

class SimSession;

// The simulated modem's own state: identity, settings (current and stored),
// the flash contents, the log and the AES key. Every link talks to it
// through a SimSession of its own.
class SimModem : public QObject
{
    Q_OBJECT
public:
    explicit SimModem(QObject *parent = nullptr);

    SimIdentity identity;
    SimFlash flash;
    SimFaults faults;
    QByteArray log;    // the modem's log, sent in 256-byte blocks

    quint8 modelType() const;
    // Settings of the model: current value of each command it knows.
    bool knowsCommand(const QByteArray &command) const;
    QByteArray value(const QByteArray &command) const { return m_values.value(command); }
    void setValue(const QByteArray &command, const QByteArray &value) { m_values[command] = value; }
    QByteArray storedValue(const QByteArray &command) const { return m_stored.value(command); }
    void storeAll() { m_stored = m_values; }
    // Switching off and on: what was not stored is lost.
    void powerCycle() { m_values = m_stored; }
    void factoryReset();

    const QByteArray &aesKey() const { return m_aesKey; }
    void setAesKey(const QByteArray &key) { m_aesKey = key; }
    const QByteArray &flashedImage() const { return m_flashed; }
    void setFlashedImage(const QByteArray &image) { m_flashed = image; }
    int sectorSize() const;

    const DescriptionIndex &descriptions() const { return m_index; }
    // The longest known command that the line starts with (whole words).
    QByteArray matchCommand(const QByteArray &line) const;

private:
    DescriptionIndex m_index;
    QList<QByteArray> m_table;
    QMap<QByteArray, QByteArray> m_values;
    QMap<QByteArray, QByteArray> m_stored;
    QByteArray m_aesKey;
    QByteArray m_flashed;
};

// One link's view of the modem: the command interpreter and the byte-level
// firmware and log exchanges.
class SimSession : public QObject
{
    Q_OBJECT
public:
    explicit SimSession(SimModem &modem, QObject *parent = nullptr);

    void receive(const QByteArray &bytes);
    bool inCommandMode() const { return m_mode == Mode::Command; }
    int commandCount() const { return m_commands; }

signals:
    void output(const QByteArray &bytes);
    void dropRequested();

private:
    enum class Mode { Command, FirmwareStart, FirmwareCount, FirmwareSectors, LogStart, LogBlocks };

    void commandByte(char byte);
    void runLine(const QByteArray &line);
    QByteArray answerFor(const QByteArray &text);
    QByteArray queryAnswer(const QByteArray &command) const;
    QByteArray setCommand(const QByteArray &command, QByteArray value);
    QByteArray firmwareBytes(const QByteArray &bytes);
    QByteArray leaveLoader();
    void logByte(char byte);
    bool dropAtStep();
    void send(const QByteArray &bytes);
    void backToCommands();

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
    qint64 m_releaseAt = 0;
};

} // namespace z7::sim
