/*
 * Sets up one modem with its link target and passes its boxes and error events on as messages. The
 * constructor gives the link its transport factory and addresses but opens nothing; a command does
 * that later. Closing is either immediate, as in the destructor, or put off by a timer until the
 * modem owes no answers.
 */
#include "cli/station.h"

#include "link/comport.h"
#include "link/serialtransport.h"
#include "link/telnettransport.h"

#include <memory>

namespace z7::cli {

namespace {
ModemLink::TransportFactory transportsFor(const LinkTarget &target)
{
    // The target is captured by value because the link keeps this function and calls it after the
    // argument may be gone. Ports and host are read from the link at each call; the baud rate
    // comes from the target.
    return [target](TComLan kind, const ModemLink &link) -> std::unique_ptr<Transport> {
        if (kind == clCom) {
            auto serial = std::make_unique<SerialTransport>(link.serialPort());
            serial->comPort().setBaud(static_cast<quint32>(target.baud));
            return serial;
        }
        return std::make_unique<TelnetTransport>(link.lanHost(), link.lanPort());
    };
}
} // namespace

ModemStation::ModemStation(const LinkTarget &target, const Modem::Setup &setup, const ParameterDescriptions &descriptions,
                           AnswerPolicy policy, QObject *parent)
    : QObject(parent)
    , dialogs(policy)
    , modem(setup, descriptions, eventLog, dialogs)
    , m_target(target)
{
    ModemLink &link = modem.link();
    link.setTransportFactory(transportsFor(target));
    link.setComLan(target.kind);
    link.setSerialPort(target.device);
    link.setLanHost(target.host);
    link.setLanPort(target.port);
    connect(&dialogs, &PolicyDialogs::boxShown, this, [this](Dialogs::Box, const QString &text) { emit message(boxLines(text)); });
    connect(&eventLog, &EventLog::eventAdded, this, [this](EventLog::Kind kind, const QString &text) {
        if (kind == EventLog::Kind::Error)
            emit message(boxLines(text));
    });
}

ModemStation::~ModemStation()
{
    closeLink();
}

void ModemStation::closeLink()
{
    ModemLink &link = modem.link();
    // An attempt still under way is ended as well, not just an open link.
    if (link.isModemOpen() || link.isConnecting())
        link.closeModem();
}

void ModemStation::closeWhenSettled(std::function<void()> closed)
{
    // On the link's clock, as the jobs' waits for the modem.
    ModemLink &link = modem.link();
    Clock &clock = link.clock();
    const qint64 started = clock.nowMs();
    m_settlePoll = clock.createTimer();
    m_settlePoll->onTimeout = [this, &clock, &link, started, closed = std::move(closed)] {
        // A few turns for what was written to leave, then until nothing is due.
        constexpr qint64 leaveMs = 50;
        const qint64 elapsed = clock.nowMs() - started;
        // Polled every 10 ms: with nothing due the link closes from 50 ms on, and with answers
        // outstanding it waits until they arrive or 1000 ms have passed.
        const bool settled = elapsed >= leaveMs && link.answersDue() == 0;
        if (!settled && elapsed < settleLimitMs)
            return;
        // Stopped first, so that `closed` is not called a second time by a later tick.
        m_settlePoll->stop();
        closeLink();
        closed();
    };
    m_settlePoll->start(10);
}

} // namespace z7::cli
