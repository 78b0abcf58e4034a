#pragma once

#include "core/clock.h"
#include "core/eventlog.h"
#include "link/modemlink.h"
#include "modem/modem.h"
#include "link/transport.h"
#include "modemsim/simmodem.h"
#include "modemsim/simsession.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"
#include "support/scriptedpeerlink.h"
#include "support/simmodemonsocket.h"
#include "support/timelimit.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

// One parameterised test body (a member of the fixture) run with the modem
// in real time over TCP or its pseudo-terminal (`realSuite`) and with its
// timing on the hand-driven clock (`clockSuite`).
#define Z7_TEST_P_REAL_AND_ON_CLOCK(realSuite, clockSuite, name, body) \
    TEST_P(realSuite, name)                                           \
    {                                                                 \
        body();                                                       \
    }                                                                 \
    TEST_P(clockSuite, name)                                          \
    {                                                                 \
        body();                                                       \
    }

namespace z7::test {

class SimModemSideOnClock;

// The link's end of a wire to the modem of a SimModemSideOnClock: opens at once and
// carries bytes both ways, at the wire's rate when it has one.
class SimWire : public TestTransport
{
    Q_OBJECT
public:
    SimWire(TComLan kind, SimModemSideOnClock &modemSide);

    void open() override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool isOpening() const override { return false; }
    void write(const QByteArray &bytes) override;

    // The modem's side: what it says travels to the link; it can hang up.
    void fromModem(const QByteArray &bytes);
    void hangUp();

private:
    // Bytes on their way, let through at the wire's rate on the clock.
    struct Direction
    {
        QByteArray bytes;
        double budget = 0;
    };
    void schedule();
    void carry();

    SimModemSideOnClock &m_side;
    bool m_open = false;
    Direction m_toModem;
    Direction m_toLink;
    std::unique_ptr<ClockTimer> m_timer;
};

// A simulated modem straight behind the link's transport, both on one
// hand-driven clock: the modem's own timing (slow answers, latency, pieces,
// status lines, the line's baud rate) runs in virtual time with no socket or
// pseudo-terminal between them. The modem's session outlives the link
// closing and opening again, as a modem on a serial port does.
class SimModemSideOnClock
{
    std::unique_ptr<ManualClock> m_ownClock;   // none when the clock is shared

public:
    SimModemSideOnClock();
    // On a clock it shares with other modems (a fleet's).
    explicit SimModemSideOnClock(ManualClock &sharedClock);

    // Gives `link` this clock and wires to this modem.
    void attach(ModemLink &link);

    using Ms = ClockMs;
    // Moves the clock on in steps of a millisecond, serving Qt's events
    // between them, until the condition holds; false after `limit`.
    bool runUntil(const std::function<bool()> &condition, ClockMs limit = ClockMs{120000});

    ManualClock &clock;
    sim::SimModem modem;
    sim::SimSession session{modem, clock};
    int baud = 0;           // the wire's rate both ways; 0: as fast as the clock
    QByteArray received;    // every byte the modem got

private:
    friend class SimWire;
    void connectSession();
    QPointer<SimWire> m_wire;   // the open one
};

// A modem object set up for a simulated modem on the hand-driven clock, on
// a serial line at 115200 baud or a network link as fast as the clock, with
// the event log and scripted dialogs beside it; SimModemOnSocket's twin.
class SimModemOnClock
{
public:
    explicit SimModemOnClock(LinkKind linkKind = LinkKind::Lan, const Modem::Setup &setup = testModemSetup());

    bool connect();
    using Ms = ClockMs;
    bool runUntil(const std::function<bool()> &condition, ClockMs limit = ClockMs{120000})
    {
        return side.runUntil(condition, limit);
    }
    bool type(const QByteArray &command) { return link.sendTyped('\x1b' + command + '\r'); }
    QStringList messages() const { return eventMessages(log); }
    sim::SimModem &simulated() { return side.modem; }
    const sim::SimModem &simulated() const { return side.modem; }

    LinkKind kind;
    SimModemSideOnClock side;
    EventLog log;
    ScriptedDialogs dialogs;
    Modem modem;
    ModemLink &link = modem.link();
    QByteArray terminal;   // what reached the terminal
};

} // namespace z7::test
