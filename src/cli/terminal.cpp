// "terminal": what is typed goes to the modem as it is, what the modem says
// goes to standard output; Ctrl-] ends. No job holds the modem meanwhile.
#include "cli/modemcommand.h"

#include "core/clock.h"
#include "core/consoleinput.h"

#include <QIODevice>
#include <QTimer>

namespace z7::cli {

namespace {
constexpr char endKey = 0x1D;   // Ctrl-]
// After the input ends, what the modem still owes may take this long.
constexpr int drainLimitMs = 3000;
constexpr int drainQuietMs = 300;

class TerminalCommand : public ModemCommand
{
public:
    using ModemCommand::ModemCommand;

protected:
    void run() override
    {
        beginJob();
        ModemLink &link = modem().link();
        connect(&link, &ModemLink::terminalText, this, [this](const QByteArray &bytes) {
            m_lastReceived.restart();
            if (m_out->write(bytes) != bytes.size() && !isFinished())
                finish(ExitCode::File, QStringLiteral("terminal: standard output is gone: %1").arg(m_out->errorString()));
        });
        connect(&link, &ModemLink::linkStateChanged, this, [this](bool open) {
            if (open)
                opened();
            else if (!isFinished())
                linkClosed();
        });
        link.connectModem();
    }

    void ending() override
    {
        delete m_input;   // gives the terminal its mode back
        m_input = nullptr;
    }

private:
    void linkClosed()
    {
        finish(ExitCode::Link, m_opened ? QStringLiteral("terminal: the link dropped")
                                         : QStringLiteral("terminal: the link could not be opened"));
    }

    void opened()
    {
        m_opened = true;
        m_input = new ConsoleInput(m_console.inFd(), this);
        if (m_console.inIsTerminal()) {
            m_input->enterRawMode();
            m_console.note(QStringLiteral("z7cli: connected to %1; Ctrl-] ends\r\n").arg(m_station.target().text()));
        }
        connect(m_input, &ConsoleInput::received, this, &TerminalCommand::keysTyped);
        connect(m_input, &ConsoleInput::ended, this, &TerminalCommand::inputEnded);
        m_input->start();
    }

    void keysTyped(const QByteArray &bytes)
    {
        const qsizetype end = bytes.indexOf(endKey);
        const QByteArray typed = end < 0 ? bytes : bytes.left(end);
        if (!typed.isEmpty() && !modem().link().sendTyped(typed)) {
            linkClosed();
            return;
        }
        if (end >= 0)
            finish(ExitCode::Done);
    }

    // Piped input has ended: the modem answers what it was sent, then the command ends.
    void inputEnded()
    {
        m_input->stop();
        m_drainStart.start();
        m_lastReceived.restart();
        auto *drain = new QTimer(this);
        connect(drain, &QTimer::timeout, this, [this, drain] {
            const bool quiet = modem().link().answersDue() == 0 && m_lastReceived.elapsed() >= drainQuietMs;
            if (quiet || m_drainStart.elapsed() >= drainLimitMs) {
                drain->stop();
                finish(ExitCode::Done);
            }
        });
        drain->start(20);
    }

    bool m_opened = false;
    ConsoleInput *m_input = nullptr;
    QElapsedTimer m_drainStart;
    QElapsedTimer m_lastReceived;
};
} // namespace

std::unique_ptr<ModemCommand> createTerminal(ModemStation &station, const CommandLine &line, Console &console)
{
    return std::make_unique<TerminalCommand>(station, line, console);
}

} // namespace z7::cli
