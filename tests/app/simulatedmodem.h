#pragma once

// The simulated modem behind the program's link, for fixtures that run one
// test body in real time and on the hand-driven clock: both sides offer the
// same few calls.
#include "link/modemlink.h"
#include "modemsim/modemsimulator.h"
#include "support/simmodemonsocket.h"
#include "support/simmodemonclock.h"
#include "support/testutil.h"
#include "support/timelimit.h"

#include <functional>

namespace z7::test {

// The simulated modem over TCP on 127.0.0.1 or on its pseudo-terminal (the
// serial side at 115200 baud, the network side as fast as TCP), in real time.
class AppModemOnSocket
{
public:
    bool start(LinkKind)
    {
        if (!simulator.startTelnet() || !simulator.startPty())
            return false;
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { m_received += bytes; });
        QObject::connect(simulator.pty(), &sim::PtyLink::received, [this](const QByteArray &bytes) { m_received += bytes; });
        return true;
    }
    void attach(ModemLink &) {}
    void setNetworkBaud(int baud) { simulator.setTelnetBaud(baud); }
    sim::SimModem &modem() { return simulator.modem(); }
    quint16 lanPort() const { return simulator.telnetPort(); }
    QString serialPort() const { return simulator.ptyPath(); }
    QByteArray &received() { return m_received; }   // every byte the modem got
    using Ms = RealMs;
    bool runUntil(const std::function<bool()> &condition, RealMs limit)
    {
        return waitFor(condition, static_cast<int>(limit.count));
    }

private:
    sim::ModemSimulator simulator;
    QByteArray m_received;
};

// The simulated modem straight behind the link on the hand-driven clock:
// the serial line a 115200 baud wire, the network one as fast as the clock
// unless given a rate.
class AppModemOnClock
{
public:
    bool start(LinkKind link)
    {
        m_link = link;
        side.baud = link == LinkKind::Serial ? sim::ModemSimulator::serialLineBaud : 0;
        return true;
    }
    void attach(ModemLink &link) { side.attach(link); }
    void setNetworkBaud(int baud)
    {
        if (m_link == LinkKind::Lan)
            side.baud = baud;
    }
    sim::SimModem &modem() { return side.modem; }
    quint16 lanPort() const { return 23; }
    QString serialPort() const { return QStringLiteral("/dev/ttySIM0"); }
    QByteArray &received() { return side.received; }
    using Ms = ClockMs;
    bool runUntil(const std::function<bool()> &condition, ClockMs limit) { return side.runUntil(condition, limit); }

private:
    SimModemSideOnClock side;
    LinkKind m_link = LinkKind::Lan;
};

} // namespace z7::test
