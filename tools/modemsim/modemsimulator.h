#pragma once

#include "modemsim/discovery.h"
#include "modemsim/firmwareweb.h"
#include "modemsim/ptylink.h"
#include "modemsim/simmodem.h"
#include "modemsim/telnetserver.h"

#include <QHostAddress>
#include <QObject>
#include <QTemporaryDir>

#include <memory>

namespace z7::sim {

// A whole simulated modem: the device with its Telnet side, its serial side
// on a pseudo-terminal, its discovery responder and a firmware web server.
// Tests start it in-process on free ports; z7modemsim runs it as a program.
// The serial side runs at 115200 baud as the real one does; the Telnet side
// is as fast as TCP unless given a rate. The serial session outlives the
// program closing and reopening the port, as a real modem does.
class ModemSimulator : public QObject
{
    Q_OBJECT
public:
    explicit ModemSimulator(QObject *parent = nullptr);
    ~ModemSimulator() override;

    SimModem &modem() { return m_modem; }
    const SimModem &modem() const { return m_modem; }

    bool startTelnet(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 telnetPort() const { return m_telnet.port(); }
    TelnetServer &telnet() { return m_telnet; }

    bool startPty();
    QString ptyPath() const;
    PtyLink *pty() { return m_pty.get(); }

    static constexpr int serialLineBaud = 115200;
    // 0 switches the pacing off. Apply at once when the side is running.
    void setSerialBaud(int baud);
    int serialBaud() const { return m_serialBaud; }
    void setTelnetBaud(int baud) { m_telnet.setBaud(baud); }

    bool startDiscovery(quint16 port = 0);
    DiscoveryResponder &discovery() { return m_discovery; }

    // Serves `root`, or a demo catalogue built in a temporary folder when empty.
    bool startWeb(const QString &host = QStringLiteral("127.0.0.1"), int port = 0, const QString &root = QString());
    FirmwareWebServer *web() { return m_web.get(); }

private:
    SimModem m_modem;
    TelnetServer m_telnet;
    std::unique_ptr<SimSession> m_telnetSession;
    std::unique_ptr<PtyLink> m_pty;
    std::unique_ptr<SimSession> m_ptySession;
    int m_serialBaud = serialLineBaud;
    DiscoveryResponder m_discovery;
    QTemporaryDir m_demoRoot;
    std::unique_ptr<FirmwareWebServer> m_web;
};

} // namespace z7::sim
