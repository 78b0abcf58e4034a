#include "modemsim/simsession.h"

#include "modemsim/simanswers.h"
#include "modemsim/simmodem.h"

#include <QRegularExpression>

#include <algorithm>

namespace z7::sim {

namespace {
constexpr char esc = 0x1B;
const QByteArray prompt = "\r\ncmd: ";
constexpr int quietMs = 30;   // the modem speaks up only after this long without input

// What the modem prints on its own: status lines and the packet monitor,
// which shows whatever other stations send (an answer look-alike included).
const char *const chatterLines[] = {
    "STATUS: Standby, channel free, supply 13.8 V, links: 0",
    "MON: fm DL1ABC-1 to APRS via WIDE1-1 ctl UI pid F0: !5230.00N/01322.00E-QRV",
    "STATUS: Listen, channel busy (data), supply 13.7 V, links: 0",
    "MON: fm PA3XYZ to CQ ctl UI pid F0: ANotch: ON",
};
} // namespace

SimSession::SimSession(SimModem &modem, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_modem(modem)
    , m_clock(clock)
    , m_lastReceivedMs(clock.nowMs() - 1000000)
    , m_random(modem.line().seed)
    , m_sendTimer(clock.createTimer())
    , m_chatterTimer(clock.createTimer())
    , m_transferTimer(clock.createTimer())
{
    m_sendTimer->setSingleShot(true);
    m_sendTimer->onTimeout = [this] { sendDue(); };
    m_chatterTimer->setSingleShot(true);
    m_chatterTimer->onTimeout = [this] { chatter(); };
    m_transferTimer->setSingleShot(true);
    m_transferTimer->onTimeout = [this] { transferTimedOut(); };
    connect(&m_modem, &SimModem::lineChanged, this, &SimSession::scheduleChatter);
    scheduleChatter();
}

void SimSession::receive(const QByteArray &bytes)
{
    m_lastReceivedMs = m_clock.nowMs();
    if (m_mode != Mode::Command)
        armTransferTimer();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        switch (m_mode) {
        case Mode::Command:
            commandByte(bytes[i]);
            break;
        case Mode::FirmwareStart:
        case Mode::FirmwareCount:
        case Mode::FirmwareSectors: {
            // Bytes after the end of the exchange are commands again.
            const QByteArray rest = firmwareBytes(bytes.mid(i));
            if (!rest.isEmpty())
                receive(rest);
            return;
        }
        case Mode::LogStart:
        case Mode::LogBlocks:
            logByte(bytes[i]);
            break;
        }
    }
}

// CR ends a line; the LF or NUL that a Telnet client sends after it (CR LF,
// CR NUL) is no second line end. ESC starts a new command: whatever was
// typed before it on the line is dropped.
void SimSession::commandByte(char byte)
{
    switch (byte) {
    case '\r':
        runLine(std::exchange(m_line, QByteArray()));
        break;
    case '\n':
    case '\0':
        break;
    case esc:
        m_line.clear();
        break;
    case '\b':
    case 0x7F:
        m_line.chop(1);
        break;
    default:
        if (m_line.size() < 1024)
            m_line.append(byte);
    }
}

void SimSession::runLine(const QByteArray &line)
{
    const QByteArray text = line.trimmed();
    takeTurn(!text.isEmpty());
    if (text.isEmpty()) {
        if (!m_modem.faults.singlePrompt)
            send(prompt);
        return;
    }
    ++m_commands;
    m_modem.noteCommand(text);
    const SimFaults &faults = m_modem.faults;
    if (faults.dropAfterCommands >= 0 && m_commands > faults.dropAfterCommands) {
        emit dropRequested();
        return;
    }
    const QByteArray command = m_modem.matchCommand(text);
    if (faults.silentCommands.contains(text) || faults.silentCommands.contains(command))
        return;
    if (faults.droppingCommands.contains(text) || faults.droppingCommands.contains(command)) {
        emit dropRequested();
        return;
    }
    if (faults.refusedCommands.contains(text) || faults.refusedCommands.contains(command)) {
        send("*** ERROR: command refused" + prompt);
        return;
    }
    if (text.compare("UPDATE", Qt::CaseInsensitive) == 0) {
        m_step = 1;
        if (dropAtStep())
            return;
        enterTransfer(Mode::FirmwareStart);
        send("\r\nFirmware loader ready: ACK starts the update, NAK to exit.\r\n");
        return;
    }
    if (text.compare("sys log get", Qt::CaseInsensitive) == 0) {
        m_step = 1;
        if (dropAtStep())
            return;
        enterTransfer(Mode::LogStart);
        send("\r\nLog transfer ready: SYN starts it, ESC to exit.\r\n");
        return;
    }
    send(answerFor(text) + prompt);
}

// "ST n" switches the status lines, "T n" the monitor; the modem keeps quiet
// as soon as either is switched off, until one is switched on again.
bool SimSession::switchesChatter(const QByteArray &upper)
{
    static const QRegularExpression switchCommand(QStringLiteral("^S?T (\\d+)$"));
    const QRegularExpressionMatch match = switchCommand.match(QString::fromLatin1(upper));
    if (!match.hasMatch())
        return false;
    m_chatterOn = match.captured(1).toInt() != 0;
    scheduleChatter();
    return true;
}

QByteArray SimSession::answerFor(const QByteArray &text)
{
    static const QRegularExpression modeCommand(QStringLiteral("^(AT|AT&Q|Q|PT|(TERM|KVTC|PAC S) \\d+)$"));
    const QByteArray upper = text.toUpper();
    const SimIdentity &id = m_modem.identity;
    if (upper == "SAP") {
        m_modem.storeAll();
        return "All parameters stored in non-volatile memory.";
    }
    if (switchesChatter(upper) || modeCommand.match(QString::fromLatin1(upper)).hasMatch())
        return {};
    if (upper == "VER ##") {
        return "#0:" + QByteArray(1, id.modelLetter) + "#1:" + id.firmware + "#2:" + id.bios + "#3:" + id.attribute
               + "#4:0#7:" + QByteArray::number(id.idWord ^ id.idMask, 16).rightJustified(8, '0').toUpper();
    }
    if (upper == "SYS SERN")
        return "System information\r\nSerial number: " + id.serialNumber;
    if (upper.startsWith("AESKEY")) {
        const QByteArray key = text.mid(6).trimmed();
        if (key.isEmpty() || text[6] != ' ')
            return "*** BAD ARGUMENT";
        m_modem.setAesKey(key);
        return "AES key loaded.";
    }
    const QByteArray command = m_modem.matchCommand(text);
    const SimParameter *parameter = command.isEmpty() ? nullptr : m_modem.parameters().find(command);
    if (!parameter)
        return "*** ERROR: unknown command";
    const QByteArray value = text.mid(command.size()).trimmed();
    return value.isEmpty() ? reportSetting(m_modem, *parameter) : changeSetting(m_modem, *parameter, value);
}

// A slow modem handles one command line after the other, each taking the
// answer time; an empty line costs nothing of its own but waits its turn.
void SimSession::takeTurn(bool costsTime)
{
    const int answerTime = costsTime ? m_modem.line().answerTimeMs : 0;
    m_busyUntilMs = std::max(m_busyUntilMs, m_clock.nowMs()) + std::max(0, answerTime);
}

// Answers leave once the modem is done with the line, after the latency
// (with its jitter), in pieces when the line delivers them so, and never
// overtake one another.
void SimSession::send(const QByteArray &bytes)
{
    const SimLine &line = m_modem.line();
    const int jitter = line.jitterMs > 0 ? static_cast<int>(m_random.bounded(line.jitterMs + 1)) : 0;
    const auto busy = static_cast<int>(std::max<qint64>(0, m_busyUntilMs - m_clock.nowMs()));
    queue(bytes, busy + m_modem.faults.answerDelayMs + line.latencyMs + jitter);
}

void SimSession::queue(const QByteArray &bytes, int delayMs)
{
    if (bytes.isEmpty())
        return;
    const SimLine &line = m_modem.line();
    if (delayMs <= 0 && line.chunkBytes <= 0 && m_queue.empty()) {
        emit output(bytes);
        return;
    }
    const qint64 pause = line.chunkBytes > 0 ? line.chunkPauseMs : 0;
    qint64 due = m_clock.nowMs() + delayMs;
    if (!m_queue.empty())
        due = std::max(due, m_lastDueMs + pause);
    const qsizetype size = line.chunkBytes > 0 ? line.chunkBytes : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += size, due += pause) {
        m_queue.push_back({due, bytes.mid(at, size)});
        m_lastDueMs = due;
    }
    if (!m_sendTimer->isActive())
        sendDue();
}

void SimSession::sendDue()
{
    while (!m_queue.empty() && m_queue.front().dueMs <= m_clock.nowMs()) {
        const QByteArray bytes = std::move(m_queue.front().bytes);
        m_queue.pop_front();
        emit output(bytes);
    }
    if (!m_queue.empty())
        m_sendTimer->start(static_cast<int>(std::max<qint64>(0, m_queue.front().dueMs - m_clock.nowMs())));
}

// Idle: at the prompt, nothing typed, nothing still to say, and no input for
// a moment, so a line of its own never splits a command or its answer.
bool SimSession::isIdle() const
{
    return m_mode == Mode::Command && m_line.isEmpty() && m_queue.empty()
           && m_clock.nowMs() - m_lastReceivedMs >= quietMs;
}

int SimSession::chatterInterval() const
{
    return m_modem.line().chatterIntervalMs;
}

void SimSession::scheduleChatter()
{
    if (isChattering())
        m_chatterTimer->start(chatterInterval());
    else
        m_chatterTimer->stop();
}

void SimSession::chatter()
{
    if (!isChattering())
        return;
    if (!isIdle()) {
        m_chatterTimer->start(quietMs);
        return;
    }
    const char *line = chatterLines[m_chatterLine++ % std::size(chatterLines)];
    queue("\r\n" + QByteArray(line) + prompt, 0);   // said, not answered: no latency
    m_chatterTimer->start(chatterInterval());
}

} // namespace z7::sim
