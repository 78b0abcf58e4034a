// How long the window's event loop is ever held up while the program works:
// a timer every 5 ms notes how late it fires (the longest lateness is the
// longest time nothing else could run), during a read of 99 parameters, a
// firmware update of 512 KiB over the pseudo-terminal at 115200 baud, a log
// download of 256 KiB the same way, a catalogue download with unpacking,
// and 10 MB arriving on the terminal; and the time from creating the
// program's objects to the main window shown. Goals: at most 50 ms held up,
// at most 0.4 s to the window.
//
// The simulated modem runs on a thread of its own, so its work is not
// counted against the program.
#include "app/appcore.h"
#include "app/frmmain.h"
#include "core/settingsfile.h"
#include "firmware/firmwarepage.h"
#include "modemsim/modemsimulator.h"
#include "support/fixedports.h"
#include "support/scripteddialogs.h"
#include "support/testutil.h"
#include "terminal/terminalview.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>
#include <QWindow>

#include <benchmark/benchmark.h>

namespace {

using z7::test::waitFor;

// Measures how long the program's event loop is held up during real jobs, and how long the main
// window takes to appear. In the job benchmarks a LatenessProbe lives on the same thread as the
// Program, so whatever blocks that loop also delays the probe's timer, and report() publishes the
// worst delay. The simulator runs its own loop in SimulatorThread and must have handed over its
// ports before a Program can be built from them. Jobs are started through the window or the core,
// and waitFor() keeps the loop turning until they end.
constexpr int sampleMs = 5;
constexpr double goalBlockedMs = 50;
constexpr double goalToWindowMs = 400;

// The longest lateness of a 5 ms timer while it runs.
class LatenessProbe
{
public:
    LatenessProbe()
    {
        // The default coarse timer type lets Qt shift timeouts, and that shift would be counted as
        // lateness.
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double ms = static_cast<double>(m_clock.nsecsElapsed()) / 1e6;
            // The clock restarts at every timeout, so each gap is judged alone: 62 ms between two
            // timeouts count as 57 ms late. A timeout that comes early gives a negative value and
            // leaves the worst as it is.
            m_worstMs = std::max(m_worstMs, ms - sampleMs);
            m_clock.start();
        });
        m_clock.start();
        m_timer.start(sampleMs);
    }
    double worstMs() const { return m_worstMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_worstMs = 0;
};

// The simulated KR-330 on its own thread: Telnet, the pseudo-terminal (paced
// at 115200 baud) and the firmware web server with its demo catalogue.
class SimulatorThread : public QThread
{
public:
    struct Ports
    {
        quint16 telnet = 0;
        QString pty;
        QString web;
    };

    // Starts the thread and blocks until run() has filled in the ports. The mutex is taken before
    // start() and given up only inside wait(), so run() cannot signal before this side is waiting;
    // otherwise the wake-up would be lost and the wait would not end. The log is stored before
    // start(), so run() reads it without the lock.
    Ports startAndWait(QByteArray log)
    {
        m_log = std::move(log);
        QMutexLocker lock(&m_mutex);
        start();
        m_ready.wait(&m_mutex);
        return m_ports;
    }
    // The thread has to be finished before the members it uses go away; quit() ends exec(), and
    // wait() lasts until run() has destroyed the simulator.
    ~SimulatorThread() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        // Made inside run() so that it belongs to this thread, whose exec() then serves its
        // events.
        z7::sim::ModemSimulator simulator;
        simulator.modem().log = m_log;
        simulator.modem().flash.device = 0xA4;   // an AT29C040: 512 KiB in 256-byte sectors
        simulator.startTelnet();
        simulator.startPty();
        simulator.startWeb();
        {
            // The block releases the mutex before exec(): startAndWait() needs it back to return
            // and would otherwise hang for as long as the loop runs.
            QMutexLocker lock(&m_mutex);
            m_ports = {simulator.telnetPort(), simulator.ptyPath(), simulator.web() ? simulator.web()->baseUrl() : QString()};
            m_ready.wakeAll();
        }
        exec();
    }

private:
    QByteArray m_log;
    QMutex m_mutex;
    QWaitCondition m_ready;
    Ports m_ports;
};

// The program as it starts: its core and its main window, shown.
struct Program
{
    // Writes the settings file before the core is created on the same directory, then sets the
    // serial path and the kind of link on the link itself. A comLan of 0 selects the serial side,
    // other values the LAN.
    explicit Program(const SimulatorThread::Ports &ports, int comLan)
    {
        z7::AppSettings settings;
        settings.comLan = comLan;
        settings.lanHost = QStringLiteral("127.0.0.1");
        settings.lanPort = ports.telnet;
        settings.firmwareServer = ports.web;
        z7::saveSettings(dir.filePath(QStringLiteral("settings.ini")), settings);
        core = std::make_unique<z7::AppCore>(dir.path(), dialogs, std::make_unique<z7::test::FixedPorts>());
        window = std::make_unique<z7::TfrmMain>(*core);
        core->modem().link().setSerialPort(ports.pty);
        core->modem().link().setComLan(comLan == 0 ? z7::clCom : z7::clLan);
        window->show();
    }
    // False when the link is still busy after the timeout. With 0 it serves as a plain check
    // inside another waitFor().
    bool idle(int timeoutMs)
    {
        return waitFor([this] { return !core->modem().link().conversation().isBusy(); }, timeoutMs);
    }

    // The order matters: members are destroyed from the last to the first, so the window goes
    // before the core it refers to, and the core before its dialogs and directory.
    QTemporaryDir dir;
    z7::test::ScriptedDialogs dialogs;
    std::unique_ptr<z7::AppCore> core;
    std::unique_ptr<z7::TfrmMain> window;
};

// Within a block of 256 bytes each value occurs once, and the next block is shifted by one: byte 0
// is 0, byte 256 is (1792 + 1) & 0xFF = 1. Blocks repeat only after 64 KiB.
QByteArray pattern(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

// Exceeding the goal only sets a label; the run does not fail. Exactly 50 ms still meets the goal.
void report(benchmark::State &state, double worstMs)
{
    state.counters["max_blocked_ms"] = worstMs;
    state.counters["goal_ms"] = goalBlockedMs;
    if (worstMs > goalBlockedMs)
        state.SetLabel("ABOVE GOAL");
}

void BM_ReadParameters(benchmark::State &state)
{
    // Declared before the program, so it is destroyed after it and the ports stay served while the
    // program closes.
    SimulatorThread sim;
    Program program(sim.startAndWait({}), 1);
    double worst = 0;
    for (auto _ : state) {
        LatenessProbe probe;
        program.window->clickPageButton(z7::TfrmMain::PageButton::Parameters);
        // Both conditions are needed: the full table shows the result, the idle link that the job
        // has let go of it.
        if (!waitFor([&] { return program.core->modem().table().rowCount() == 99 && program.idle(0); }, 60000))
            state.SkipWithError("the read did not end with 99 rows");
        worst = std::max(worst, probe.worstMs());
    }
    report(state, worst);
}

void BM_FirmwareUpdateOverThePty(benchmark::State &state)
{
    SimulatorThread sim;
    Program program(sim.startAndWait({}), 0);
    const QString image = program.dir.filePath(QStringLiteral("bench.kr3"));
    QByteArray bytes = pattern(512 * 1024);
    // Packed as day | month << 5 | (year - 1980) << 9, low byte first: 0x5AC1 holds day 1, month 6
    // and 45 years.
    bytes[14] = static_cast<char>(0xC1);   // dated 1 June 2025, newer than the flash
    bytes[15] = static_cast<char>(0x5A);
    z7::test::writeFile(image, bytes);
    double worst = 0;
    for (auto _ : state) {
        LatenessProbe probe;
        program.core->modem().firmware().startUpdate(image);
        if (!program.idle(600000) || !program.core->modem().firmware().updateResult().isDone())
            state.SkipWithError("the update did not flash the whole image");
        worst = std::max(worst, probe.worstMs());
    }
    report(state, worst);
}

void BM_LogDownloadOverThePty(benchmark::State &state)
{
    SimulatorThread sim;
    Program program(sim.startAndWait(pattern(256 * 1024)), 0);
    double worst = 0;
    for (auto _ : state) {
        // The answers are laid out before the job starts, so its save question and file name need
        // no user.
        program.dialogs.confirmAnswers = {true};
        program.dialogs.fileAnswers = {program.dir.filePath(QStringLiteral("modem.txt"))};
        LatenessProbe probe;
        program.core->modem().logDownload().start();
        if (!program.idle(600000) || QFileInfo(program.dir.filePath(QStringLiteral("modem.txt"))).size() != 256 * 1024)
            state.SkipWithError("the download did not save the whole log");
        worst = std::max(worst, probe.worstMs());
    }
    report(state, worst);
}

void BM_CatalogueDownloadAndUnpacking(benchmark::State &state)
{
    SimulatorThread sim;
    Program program(sim.startAndWait({}), 1);
    z7::WebUpdate &web = program.core->webUpdate();
    qsizetype images = 0;
    // Connected once, outside the loop, so that further passes do not add a second handler.
    QObject::connect(&web, &z7::WebUpdate::downloadFinished,
                     [&images](const z7::WebDownloadOutcome &outcome) { images = outcome.images.size(); });
    double worst = 0;
    for (auto _ : state) {
        LatenessProbe probe;
        program.window->firmwarePage().mbtnGetWebInfoClick();
        // The list has to be in and the link free before the download is clicked.
        if (!waitFor([&] { return !program.core->modem().link().conversation().isBusy() && !web.isFetching(); }, 60000))
            state.SkipWithError("no firmware list");
        program.window->firmwarePage().mbtnDownloadClick();
        if (!waitFor([&] { return !web.isDownloading(); }, 120000) || images == 0)
            state.SkipWithError("the download did not end with a firmware file");
        worst = std::max(worst, probe.worstMs());
    }
    report(state, worst);
}

// 10 MB of text in lines arrives from a peer while no job runs.
void BM_TenMegabytesOnTheTerminal(benchmark::State &state)
{
    // This peer lives on the program's own thread, so its sending counts towards the lateness too.
    QTcpServer peer;
    peer.listen(QHostAddress::LocalHost, 0);
    SimulatorThread::Ports ports;
    ports.telnet = peer.serverPort();
    Program program(ports, 1);
    QByteArray text;
    while (text.size() < 10 * 1024 * 1024)
        text += "MON: fm DL1ABC-1 to APRS via WIDE1-1 ctl UI pid F0: !5230.00N/01322.00E-QRV\r\n";
    double worst = 0;
    for (auto _ : state) {
        program.core->modem().link().connectModem();
        if (!waitFor([&] { return peer.hasPendingConnections() || program.core->modem().link().isModemOpen(); }, 5000))
            state.SkipWithError("no connection");
        QTcpSocket *socket = peer.nextPendingConnection();
        waitFor([&] { return program.core->modem().link().isModemOpen(); }, 5000);
        qint64 received = 0;
        // The socket is the context object: deleting it at the end of the pass drops this
        // connection, so the lambda cannot outlive the counter it refers to.
        QObject::connect(&program.core->modem().link(), &z7::ModemLink::terminalText, socket,
                         [&received](const QByteArray &bytes) { received += bytes.size(); });
        LatenessProbe probe;
        socket->write(text);
        if (!waitFor([&] { return received >= text.size(); }, 300000))
            state.SkipWithError("the text did not arrive");
        worst = std::max(worst, probe.worstMs());
        program.core->modem().link().closeModem();
        delete socket;
    }
    report(state, worst);
}

void BM_StartToTheMainWindow(benchmark::State &state)
{
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        SimulatorThread::Ports none;
        Program program(none, 1);
        // isVisible() is true as soon as show() is called; only an exposed window is really on the
        // screen. The handle is null until the native window exists. A window that is not exposed
        // within 5 s shows up as a time above the goal.
        waitFor([&] { return program.window->isVisible() && program.window->windowHandle()
                             && program.window->windowHandle()->isExposed(); },
                5000);
        QCoreApplication::processEvents();
        // The slowest start counts, not the mean. The program is destroyed after this reading, so
        // closing it is not timed.
        worstMs = std::max(worstMs, static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    state.counters["to_window_ms"] = worstMs;
    state.counters["goal_ms"] = goalToWindowMs;
    if (worstMs > goalToWindowMs)
        state.SetLabel("ABOVE GOAL");
}

} // namespace

// Benchmarks run in the order they are registered, so this one comes first and its first pass
// includes what a process loads only once.
BENCHMARK(BM_StartToTheMainWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ReadParameters)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_LogDownloadOverThePty)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FirmwareUpdateOverThePty)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CatalogueDownloadAndUnpacking)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_TenMegabytesOnTheTerminal)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
