#pragma once

#include "support/eventlines.h"
#include "link/modemlink.h"
#include "modem/modem.h"
#include "modemsim/modemsimulator.h"
#include "support/scripteddialogs.h"
#include "support/testmodem.h"
#include "support/testutil.h"
#include "support/timelimit.h"

namespace z7::test {

enum class LinkKind { Lan, Serial };

inline const char *linkName(LinkKind kind)
{
    return kind == LinkKind::Lan ? "Lan" : "Serial";
}


// A modem object set up for a simulated modem on 127.0.0.1 or on its
// pseudo-terminal, with the event log and scripted dialogs beside it.
class SimModemOnSocket
{
public:
    explicit SimModemOnSocket(LinkKind linkKind = LinkKind::Lan, const Modem::Setup &setup = testModemSetup())
        : kind(linkKind)
        , modem(setup, testDescriptions(), log, dialogs)
    {
        simulator.startTelnet();
        simulator.startPty();
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { modemReceived += bytes; });
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataSent,
                         [this](const QByteArray &bytes) { modemSent += bytes; });
        QObject::connect(&link, &ModemLink::terminalText, [this](const QByteArray &bytes) { terminal += bytes; });
        link.setLanHost(QStringLiteral("127.0.0.1"));
        link.setLanPort(simulator.telnetPort());
        link.setSerialPort(simulator.ptyPath());
        link.setComLan(kind == LinkKind::Lan ? clLan : clCom);
    }

    bool connect()
    {
        link.connectModem();
        waitFor([this] { return !link.isConnecting(); }, 10000);
        if (kind == LinkKind::Lan)
            waitFor([this] { return simulator.telnet().hasClient(); });
        return link.isModemOpen();
    }

    using Ms = RealMs;
    // Serves events in real time until the condition holds; false after `limit`.
    bool runUntil(const std::function<bool()> &condition, RealMs limit = RealMs{120000})
    {
        return waitFor(condition, static_cast<int>(limit.count));
    }
    sim::SimModem &simulated() { return simulator.modem(); }
    const sim::SimModem &simulated() const { return simulator.modem(); }

    // Types on the terminal's way to the modem: a command frame.
    bool type(const QByteArray &command) { return link.sendTyped('\x1b' + command + '\r'); }

    // The event log without the times.
    QStringList messages() const { return eventMessages(log); }

    LinkKind kind;
    sim::ModemSimulator simulator;
    EventLog log;
    ScriptedDialogs dialogs;
    Modem modem;
    ModemLink &link = modem.link();
    QByteArray modemReceived;   // what the modem got over Telnet
    QByteArray modemSent;       // what it sent back
    QByteArray terminal;        // what reached the terminal
};

} // namespace z7::test
