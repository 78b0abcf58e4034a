#pragma once

#include "core/clock.h"
#include "core/eventlog.h"
#include "link/modemlink.h"
#include "link/transport.h"
#include "modemsim/simmodem.h"
#include "modemsim/simsession.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"
#include "support/scriptedlink.h"
#include "support/simlink.h"

#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

// One parameterised test body (a member of the fixture) run with the modem
// over a real line (`realSuite`) and with its timing on the hand-driven
// clock (`clockSuite`).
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

class SimOnClock;

// The link's end of a wire to the modem of a SimOnClock: opens at once and
// carries bytes both ways, at the wire's rate when it has one.
class SimWire : public TestTransport
{
    Q_OBJECT
public:
    SimWire(TComLan kind, SimOnClock &modemSide);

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

    SimOnClock &m_side;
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
class SimOnClock
{
    std::unique_ptr<ManualClock> m_ownClock;   // none when the clock is shared

public:
    SimOnClock();
    // On a clock it shares with other modems (a fleet's).
    explicit SimOnClock(ManualClock &sharedClock);

    // Gives `link` this clock and wires to this modem.
    void attach(ModemLink &link);

    // Moves the clock on in steps of a millisecond, serving Qt's events
    // between them, until the condition holds; false after `limitMs`.
    bool runUntil(const std::function<bool()> &condition, qint64 limitMs = 120000);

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

// A link manager set up for a simulated modem on the hand-driven clock, on
// a serial line at 115200 baud or a network link as fast as the clock, with
// the event log and scripted dialogs beside it; SimLink's twin.
class ClockSimLink
{
public:
    explicit ClockSimLink(LinkKind linkKind = LinkKind::Lan);

    bool connect();
    bool runUntil(const std::function<bool()> &condition, qint64 limitMs = 120000)
    {
        return side.runUntil(condition, limitMs);
    }
    bool type(const QByteArray &command) { return link.sendTyped('\x1b' + command + '\r'); }
    QStringList messages() const { return eventMessages(log); }
    sim::SimModem &modem() { return side.modem; }
    const sim::SimModem &modem() const { return side.modem; }

    LinkKind kind;
    SimOnClock side;
    EventLog log;
    ScriptedDialogs dialogs;
    ModemLink link{log, dialogs};
    QByteArray terminal;   // what reached the terminal
};

} // namespace z7::test
