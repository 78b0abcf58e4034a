#include "support/simmodemonclock.h"

#include <QCoreApplication>

#include <algorithm>

namespace z7::test {

SimWire::SimWire(TComLan kind, SimModemSideOnClock &modemSide)
    : TestTransport(kind, "simulated")
    , m_side(modemSide)
    , m_timer(modemSide.clock.createTimer())
{
    m_timer->setSingleShot(true);
    m_timer->onTimeout = [this] { carry(); };
}

void SimWire::open()
{
    m_open = true;
    m_side.m_wire = this;
    emit opened();
}

// What was written still reaches the modem, as a socket or a serial port
// sends what it holds before it closes; what the modem says no longer arrives.
void SimWire::close()
{
    const QByteArray unsent = m_open ? m_toModem.bytes : QByteArray();
    m_open = false;
    m_toModem = {};
    m_toLink = {};
    m_timer->stop();
    if (!unsent.isEmpty()) {
        m_side.received += unsent;
        m_side.session.receive(unsent);
    }
}

void SimWire::write(const QByteArray &bytes)
{
    if (!m_open)
        return;
    m_toModem.bytes += bytes;
    schedule();
}

void SimWire::fromModem(const QByteArray &bytes)
{
    if (!m_open)
        return;
    m_toLink.bytes += bytes;
    schedule();
}

void SimWire::hangUp()
{
    if (!m_open)
        return;
    close();
    emit lost(QStringLiteral("The modem closed the connection"));
}

// Bytes never pass during the call that hands them over: they arrive on a
// later turn of the clock, as a socket's or a serial port's bytes come on a
// later turn of the event loop. Without a rate they all pass on that turn
// (at the same time); with one, each millisecond lets through a tenth of a
// byte per baud (a start and a stop bit around each byte).
void SimWire::schedule()
{
    if (m_open && !m_timer->isActive() && (!m_toModem.bytes.isEmpty() || !m_toLink.bytes.isEmpty()))
        m_timer->start(m_side.baud > 0 ? 1 : 0);
}

void SimWire::carry()
{
    const int baud = m_side.baud;
    const auto pass = [baud](Direction &direction) {
        if (baud > 0)
            direction.budget = std::min(direction.budget + baud / 10000.0, baud / 10000.0 + 1);
        const qsizetype size = baud > 0 ? std::min(direction.bytes.size(), static_cast<qsizetype>(direction.budget))
                                        : direction.bytes.size();
        direction.budget -= static_cast<double>(size);
        QByteArray passing = direction.bytes.left(size);
        direction.bytes.remove(0, size);
        if (direction.bytes.isEmpty())
            direction.budget = 0;
        return passing;
    };
    const QByteArray toLink = pass(m_toLink);
    const QByteArray toModem = pass(m_toModem);
    if (!toLink.isEmpty())
        emit received(toLink);
    if (!toModem.isEmpty() && m_open) {
        m_side.received += toModem;
        m_side.session.receive(toModem);
    }
    schedule();
}

SimModemSideOnClock::SimModemSideOnClock()
    : m_ownClock(std::make_unique<ManualClock>())
    , clock(*m_ownClock)
{
    connectSession();
}

SimModemSideOnClock::SimModemSideOnClock(ManualClock &sharedClock)
    : clock(sharedClock)
{
    connectSession();
}

void SimModemSideOnClock::connectSession()
{
    QObject::connect(&session, &sim::SimSession::output, [this](const QByteArray &bytes) {
        if (m_wire)
            m_wire->fromModem(bytes);
    });
    QObject::connect(&session, &sim::SimSession::dropRequested, [this] {
        if (m_wire)
            m_wire->hangUp();
    });
}

void SimModemSideOnClock::attach(ModemLink &link)
{
    link.setClock(clock);
    link.setTransportFactory(
        [this](TComLan kind, const ModemLink &) -> std::unique_ptr<Transport> { return std::make_unique<SimWire>(kind, *this); });
}

bool SimModemSideOnClock::runUntil(const std::function<bool()> &condition, ClockMs limit)
{
    const qint64 end = clock.nowMs() + limit.count;
    for (;;) {
        QCoreApplication::processEvents();
        if (condition())
            return true;
        if (clock.nowMs() >= end)
            return false;
        clock.advance(1);
    }
}

SimModemOnClock::SimModemOnClock(LinkKind linkKind, const Modem::Setup &setup)
    : kind(linkKind)
    , modem(setup, testDescriptions(), log, dialogs)
{
    side.attach(link);
    side.baud = kind == LinkKind::Serial ? sim::ModemSimulator::serialLineBaud : 0;
    QObject::connect(&link, &ModemLink::terminalText, [this](const QByteArray &bytes) { terminal += bytes; });
    link.setLanHost(QStringLiteral("127.0.0.1"));
    link.setLanPort(23);
    link.setSerialPort(QStringLiteral("/dev/ttySIM0"));
    link.setComLan(kind == LinkKind::Lan ? clLan : clCom);
}

bool SimModemOnClock::connect()
{
    link.connectModem();
    runUntil([this] { return !link.isConnecting(); }, ClockMs{10000});
    return link.isModemOpen();
}

} // namespace z7::test
