// "terminal": what is typed goes to the modem as it is, what the modem says
// goes to standard output; Ctrl-] ends. No job holds the modem meanwhile.
#include "cli/modemcommand.h"

#include "core/clock.h"

#include <QIODevice>
#include <QSocketNotifier>
#include <QTimer>

#include <optional>

#include <cerrno>
#include <termios.h>
#include <unistd.h>

namespace z7::cli {

namespace {
constexpr char endKey = 0x1D;   // Ctrl-]
// After the input ends, what the modem still owes may take this long.
constexpr int drainLimitMs = 3000;
constexpr int drainQuietMs = 300;

// A terminal in raw mode for as long as the object lives: every key goes
// through as it is, Ctrl-C too.
class RawTerminal
{
public:
    void enter(int fd)
    {
        termios settings{};
        if (::tcgetattr(fd, &settings) != 0)
            return;
        m_fd = fd;
        m_saved = settings;
        ::cfmakeraw(&settings);
        ::tcsetattr(fd, TCSAFLUSH, &settings);
    }
    void restore()
    {
        if (m_saved)
            ::tcsetattr(m_fd, TCSAFLUSH, &*m_saved);
        m_saved.reset();
    }
    ~RawTerminal() { restore(); }

private:
    int m_fd = -1;
    std::optional<termios> m_saved;
};

class TerminalCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    void run() override
    {
        if (!beginJob())
            return;
        ModemLink &link = m_station.link;
        connect(&link, &ModemLink::terminalText, this, [this](const QByteArray &bytes) {
            m_lastReceived.restart();
            if (m_out->write(bytes) != bytes.size() && !isFinished())
                finish(ExitCode::File, QStringLiteral("terminal: standard output is gone: %1").arg(m_out->errorString()));
        });
        connect(&link, &ModemLink::linkStateChanged, this, [this](bool open) {
            if (open)
                opened();
            else if (!isFinished())
                finishFailed(QStringLiteral("terminal"));
        });
        link.connectModem();
    }

    bool stopJob() override { return false; }

    void ending() override
    {
        delete m_input;
        m_input = nullptr;
        m_raw.restore();
    }

private:
    void opened()
    {
        if (m_console.inIsTerminal()) {
            m_raw.enter(m_console.inFd());
            m_console.note(QStringLiteral("z7cli: connected to %1; Ctrl-] ends\r\n").arg(m_station.target().text()));
        }
        m_input = new QSocketNotifier(m_console.inFd(), QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, &TerminalCommand::readInput);
    }

    void readInput()
    {
        char buffer[4096];
        const ssize_t count = ::read(m_console.inFd(), buffer, sizeof buffer);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count <= 0) {
            inputEnded();
            return;
        }
        const QByteArray bytes(buffer, count);
        const qsizetype end = bytes.indexOf(endKey);
        const QByteArray typed = end < 0 ? bytes : bytes.left(end);
        if (!typed.isEmpty() && !m_station.link.sendTyped(typed)) {
            finishFailed(QStringLiteral("terminal"));
            return;
        }
        if (end >= 0)
            finish(ExitCode::Done);
    }

    // Piped input has ended: the modem answers what it was sent, then the command ends.
    void inputEnded()
    {
        m_input->setEnabled(false);
        m_drainStart.start();
        m_lastReceived.restart();
        auto *drain = new QTimer(this);
        connect(drain, &QTimer::timeout, this, [this, drain] {
            const bool quiet = m_station.link.answersDue() == 0 && m_lastReceived.elapsed() >= drainQuietMs;
            if (quiet || m_drainStart.elapsed() >= drainLimitMs) {
                drain->stop();
                finish(ExitCode::Done);
            }
        });
        drain->start(20);
    }

    RawTerminal m_raw;
    QSocketNotifier *m_input = nullptr;
    QElapsedTimer m_drainStart;
    QElapsedTimer m_lastReceived;
};
} // namespace

std::unique_ptr<ModemCommand> createTerminal(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<TerminalCommand>(station, line, console);
}

} // namespace z7::cli
