#pragma once

#include "cli/cliapp.h"
#include "modemsim/modemsimulator.h"
#include "support/linkparams.h"
#include "support/simulatedline.h"
#include "support/simmodemonclock.h"
#include "support/testutil.h"
#include "support/timelimit.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace z7::test {

// A simulated modem on 127.0.0.1 and on its pseudo-terminal, with what it
// received on either side.
struct CliModemOnSocket
{
    CliModemOnSocket()
    {
        simulator.startTelnet();
        simulator.startPty();
        QObject::connect(&simulator.telnet(), &sim::TelnetServer::dataReceived,
                         [this](const QByteArray &bytes) { received += bytes; });
        QObject::connect(simulator.pty(), &sim::PtyLink::received, [this](const QByteArray &bytes) { received += bytes; });
    }

    // The link options that reach it.
    QStringList link(LinkKind kind) const
    {
        if (kind == LinkKind::Serial)
            return {QStringLiteral("--serial"), simulator.ptyPath()};
        return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                QString::number(simulator.telnetPort())};
    }

    sim::SimModem &modem() { return simulator.modem(); }

    sim::ModemSimulator simulator;
    QByteArray received;
};

// One run of z7cli in this process, its output, its error text and its
// program folder (which holds the event log file).
class CliRun
{
public:
    CliRun() { out.open(QIODevice::ReadWrite); err.open(QIODevice::ReadWrite); }

    // Runs the command line (with --app-dir added) to its end; `during` is
    // checked while it runs and may interrupt it. -1 when it did not end
    // within runLimitMs of the run's time.
    int run(QStringList arguments, const std::function<void(cli::CliApp &)> &during = {})
    {
        out.buffer().clear();
        err.buffer().clear();
        out.seek(0);
        err.seek(0);
        arguments << QStringLiteral("--app-dir") << appDir.path();
        cli::CliApp app(arguments, {out, err, {}, inFd, QString(), QString(), prepareLink});
        app.start();
        const bool ended = runToEnd([&] {
            if (during && !app.isFinished())
                during(app);
            return app.isFinished();
        });
        eventFile = app.eventFileName();
        return ended ? app.exitCode() : -1;
    }

    QString output() const { return QString::fromUtf8(out.data()); }
    QString errors() const { return QString::fromUtf8(err.data()); }
    QString events() const { return QString::fromUtf8(readFile(eventFile)); }
    QString file(const QString &name) const { return QDir(appDir.path()).filePath(name); }

    QTemporaryDir appDir;
    QBuffer out;
    QBuffer err;
    int inFd = 0;
    QString eventFile;
    // Where the links go and how the run's time passes until it has ended:
    // as the command line says, in real time, unless modems on the
    // hand-driven clock serve the run; at most runLimitMs of that time.
    static constexpr qint64 runLimitMs = 90000;
    std::function<void(ModemLink &)> prepareLink;
    std::function<bool(const std::function<bool()> &ended)> runToEnd = [](const std::function<bool()> &ended) {
        return waitFor(ended, static_cast<int>(runLimitMs));
    };
};

// CliModemOnSocket's twin on the hand-driven clock: the simulated modem straight
// behind every link of the runs it serves, with what it received. The link
// options only choose the kind of link.
struct CliModemOnClock
{
    QStringList link(LinkKind kind) const
    {
        if (kind == LinkKind::Serial)
            return {QStringLiteral("--serial"), QStringLiteral("/dev/ttySIM0")};
        return {QStringLiteral("--host"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("23")};
    }

    void serve(CliRun &cli)
    {
        cli.prepareLink = [this](ModemLink &link) { sim.attach(link); };
        cli.runToEnd = [this](const std::function<bool()> &ended) { return sim.runUntil(ended, ClockMs{CliRun::runLimitMs}); };
    }

    sim::SimModem &modem() { return sim.modem; }

    SimModemSideOnClock sim;
    QByteArray &received = sim.received;
};

// The modem's conditions on a line like a real one, at 115200 baud on
// either link.
inline void putOnSimulatedLine(CliModemOnSocket &side, const sim::SimLine &line)
{
    putOnSimulatedLine(side.simulator, line);
}

inline void putOnSimulatedLine(CliModemOnClock &side, const sim::SimLine &line)
{
    putOnSimulatedLine(side.sim, line);
}

// Simulated modems on one hand-driven clock, each behind the links of a
// run to its address as a fleet file names it ("127.0.0.1:7001",
// "serial:/dev/ttySIM1"); a link to any other address is refused.
class CliFleetOnClock
{
public:
    // A modem on `line` at 115200 baud, as putOnSimulatedLine puts one.
    SimModemSideOnClock &add(const QString &address, const sim::SimLine &line)
    {
        auto &modem = modems[address] = std::make_unique<SimModemSideOnClock>(clock);
        putOnSimulatedLine(*modem, line);
        return *modem;
    }

    void serve(CliRun &cli)
    {
        cli.prepareLink = [this](ModemLink &link) {
            link.setClock(clock);
            link.setTransportFactory([this](TComLan kind, const ModemLink &to) -> std::unique_ptr<Transport> {
                const QString address = kind == clCom ? QStringLiteral("serial:") + to.serialPort()
                                                      : QStringLiteral("%1:%2").arg(to.lanHost()).arg(to.lanPort());
                const auto found = modems.find(address);
                if (found == modems.end()) {
                    // Nobody listens there: the connect is refused.
                    auto refusing = std::make_unique<ScriptedPeer>(kind);
                    refusing->refuseOpen = true;
                    return refusing;
                }
                return std::make_unique<SimWire>(kind, *found->second);
            });
        };
        // Any of the modems moves the clock they share.
        cli.runToEnd = [this](const std::function<bool()> &ended) {
            return modems.begin()->second->runUntil(ended, ClockMs{CliRun::runLimitMs});
        };
    }

    ManualClock clock;
    std::map<QString, std::unique_ptr<SimModemSideOnClock>> modems;
};

// A firmware image of `size` bytes dated `date` in bytes 14-15.
inline QByteArray firmwareImage(int size, const QDate &date)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(static_cast<char>((i * 7 + i / 256) & 0xFF));
    const auto word = static_cast<quint16>(date.day() | date.month() << 5 | (date.year() - 1980) << 9);
    bytes[14] = static_cast<char>(word & 0xFF);
    bytes[15] = static_cast<char>(word >> 8);
    return bytes;
}

// Text for assertion messages.
inline std::string text(const QString &s)
{
    return s.toStdString();
}

} // namespace z7::test
