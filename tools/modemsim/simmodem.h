#pragma once

#include "modemsim/simconfig.h"
#include "modemsim/simtable.h"

#include <QMap>
#include <QObject>

namespace z7::sim {

// The simulated modem's own state: identity, settings (current and stored),
// the flash contents, the log and the AES key. Every link talks to it
// through a SimSession of its own (simsession.h).
class SimModem : public QObject
{
    Q_OBJECT
public:
    explicit SimModem(QObject *parent = nullptr);

    SimIdentity identity;
    SimFlash flash;
    SimFaults faults;
    QByteArray log;    // the modem's log, sent in 256-byte blocks

    // Latency, chunking, chatter and the transfer time-out; sessions follow
    // a change at once.
    const SimLine &line() const { return m_line; }
    void setLine(const SimLine &line);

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
    // A whole image written into the flash: its date stamp (bytes 12-15)
    // becomes the flash's date when it is a real date.
    void setFlashedImage(const QByteArray &image);
    int sectorSize() const;

    const SimParameterTable &parameters() const { return m_table; }
    // The longest known command that the line starts with (whole words,
    // any letter case), as the table spells it; empty when none.
    QByteArray matchCommand(const QByteArray &line) const;

    // A link received a command line (not empty, without its ESC and CR).
    void noteCommand(const QByteArray &line) { emit commandReceived(line); }

signals:
    void lineChanged();
    void commandReceived(const QByteArray &line);
    // A firmware update has written the flash.
    void flashed();

private:
    bool knows(const SimParameter &parameter) const;

    const SimParameterTable &m_table;
    SimLine m_line;
    QMap<QByteArray, QByteArray> m_values;
    QMap<QByteArray, QByteArray> m_stored;
    QByteArray m_aesKey;
    QByteArray m_flashed;
};

} // namespace z7::sim

#include "modemsim/simsession.h"
