#pragma once

#include "modemsim/linepacer.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QSocketNotifier;

namespace z7::sim {

// The modem's serial side: a pseudo-terminal whose slave device the program
// opens like a USB serial port. Paced, it carries bytes both ways no faster
// than a UART of the given baud rate (8N1): what the program writes waits in
// the terminal's buffer until the line has had the time to carry it.
class PtyLink : public QObject
{
    Q_OBJECT
public:
    explicit PtyLink(QObject *parent = nullptr);
    ~PtyLink() override;

    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_path; }
    void send(const QByteArray &bytes);
    void setBaud(int baud);   // 0: as fast as the pseudo-terminal goes
    int baud() const { return m_out.baud(); }
    // The device disappears, as an unplugged adapter does.
    void unplug();

signals:
    void received(const QByteArray &bytes);
    // What the modem says on its way to the program (before the line's pacing).
    void sent(const QByteArray &bytes);

private:
    void readMaster();
    void writeMaster(const QByteArray &bytes);
    void flush();

    int m_master = -1;
    int m_slave = -1;   // held open so the master never sees a hang-up
    QString m_path;
    QByteArray m_pending;   // paced out but not yet taken by the terminal
    PacedQueue m_out;
    LinePacer m_in;
    QTimer m_inTimer;       // wakes the reader when the line has carried more
    bool m_inStreaming = false;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
};

} // namespace z7::sim
