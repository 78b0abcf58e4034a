/*
 * Plays a modem in the same process, on the clock it is given. Bytes the link writes pass through
 * ScriptedPeer to ScriptedModem::hear(), which gathers them into command lines and asks `answer`
 * for each reply. Replies queue in say() and leave through sendDue() when their time comes, back
 * through the peer that is current then.
 */
#include "support/scriptedpeerlink.h"

#include "support/testmodem.h"

#include <algorithm>

namespace z7::test {

void ScriptedPeer::open()
{
    if (refuseOpen) {
        emit openFailed({{errorPrefix() + QStringLiteral("Connection refused"), errorPrefix() + info()}, {}});
        return;
    }
    // Set before the signal, so that a slot writing at once is not ignored by write().
    m_open = true;
    emit opened();
}

void ScriptedPeer::write(const QByteArray &bytes)
{
    if (!m_open)
        return;
    written += bytes;
    if (onWrite)
        onWrite(bytes);
}

void ScriptedPeer::deliver(const QByteArray &bytes)
{
    if (m_open && !bytes.isEmpty())
        emit received(bytes);
}

void ScriptedPeer::drop(const QString &reason)
{
    if (!m_open)
        return;
    // Closed before the signal, so slots already see isOpen() as false.
    m_open = false;
    emit lost(reason);
}

ScriptedModem::ScriptedModem(Clock &clock, ScriptedPeer *&peer)
    : answer(standardAnswer)
    , m_clock(clock)
    , m_peer(peer)
    , m_timer(clock.createTimer())
{
    m_timer->setSingleShot(true);
    m_timer->onTimeout = [this] { sendDue(); };
}

QByteArray ScriptedModem::standardValue(const QByteArray &command)
{
    if (command == "BT PASSKEY")
        return "48151623";
    const TParaData data = testDescriptions().index.getParameterData(command);
    // Valid for the setting, and as far as its kind allows different from
    // its neighbours', so that a value that lands on the wrong row shows.
    const qint64 size = command.size();
    switch (data.ptype) {
    case ptBol:
        return QByteArray::number(size % 2);
    case ptInt:
    case ptRad:
        // The command's length picks a value inside the range: for 1 to 4, a six-character command
        // gives 1 + 6 % 4 = 3. Widening first keeps a large span from overflowing.
        return QByteArray::number(data.intMin + size % (qint64(data.intMax) - data.intMin + 1));
    case ptStr: {
        if (command == "PACket Baud")
            return "9600";
        QByteArray text = QByteArray::number(size);
        // Doubles the digits until the minimum length is reached, then cuts to the maximum. Length
        // 14 with limits 5 to 6 goes from 14 to 1414 to 14141414, cut to 141414.
        while (text.size() < data.intMin)
            text += text;
        return text.left(std::max<qint64>(data.intMin, std::min<qint64>(text.size(), data.intMax)));
    }
    case ptNil:
    case ptInf:
        break;
    }
    return QByteArray::number(size);
}

std::optional<QByteArray> ScriptedModem::standardAnswer(const QByteArray &line)
{
    static const QHash<QByteArray, QByteArray> answers = {
        {"VER ##", "#0:H#1:2.16#2:1.07#3:std#4:0#7:5A3C96EE"},
        {"SYS SERN", "System information\r\nSerial number: KR33012345"},
        {"BT PASSKEY", "Bluetooth passkey: 48151623"},
        {"PACket Baud", "PACket Baud: STANDARD 9600 baud"},
    };
    if (line.isEmpty() || line == "AT" || line == "AT&Q" || line == "Q" || line == "PT" || line.startsWith("TERM ")
        || line.startsWith("ST ") || line.startsWith("T ") || line.startsWith("KVTC ") || line.startsWith("PAC S "))
        return QByteArray();
    if (const auto found = answers.constFind(line); found != answers.constEnd())
        return *found;
    const QByteArray value = standardValue(line);
    const TParaData data = testDescriptions().index.getParameterData(line);
    if (data.ptype == ptBol)
        return line + ": " + (value == "1" ? "ON" : "OFF");
    return line + ": " + value;
}

void ScriptedModem::say(const QByteArray &bytes, int delayMs)
{
    qint64 due = m_clock.nowMs() + delayMs;
    // Never due before the piece ahead of it: after one due at 50, a piece meant for 30 also waits
    // until 50. The queue thus stays sorted and one timer for its front is enough.
    if (!m_queue.empty())
        due = std::max(due, m_queue.back().due);
    m_queue.push_back({due, bytes});
    sendDue();
}

void ScriptedModem::sendDue()
{
    while (!m_queue.empty() && m_queue.front().due <= m_clock.nowMs()) {
        // Taken off the queue before delivery, because the receiver may write back at once and
        // re-enter sendDue() through hear() and say().
        const QByteArray bytes = std::move(m_queue.front().bytes);
        m_queue.pop_front();
        if (m_peer)
            m_peer->deliver(bytes);
    }
    if (!m_queue.empty())
        m_timer->start(static_cast<int>(m_queue.front().due - m_clock.nowMs()));
}

void ScriptedModem::hear(const QByteArray &bytes)
{
    // A chunk that is taken leaves any partly gathered line as it was.
    if (takeBytes && takeBytes(bytes))
        return;
    for (const char byte : bytes) {
        if (byte == '\x1b') {
            // ESC discards the line gathered so far; m_line outlives the call, so a command may
            // arrive over several writes.
            m_line.clear();
        } else if (byte == '\r') {
            const QByteArray line = std::exchange(m_line, QByteArray()).trimmed();
            lines.append(QString::fromLatin1(line));
            const std::optional<QByteArray> text = answer ? answer(line) : QByteArray();
            if (!text)
                continue;
            const qint64 now = m_clock.nowMs();
            // With answerTimeMs 100 and latencyMs 30, two lines heard at 0 finish at 100 and 200
            // and are answered at 130 and 230. An empty line adds no time but still waits its
            // turn.
            m_busyUntil = std::max(m_busyUntil, now) + (line.isEmpty() ? 0 : answerTimeMs);
            say(*text + "\r\ncmd: ", static_cast<int>(m_busyUntil - now) + latencyMs);
        } else if (byte != '\n' && byte != '\0') {
            m_line.append(byte);
        }
    }
}

ScriptedPeerLink::ScriptedPeerLink(const Modem::Setup &setup)
    : modem(setup, testDescriptions(), log, dialogs)
{
    link.setClock(clock);
    link.setComLan(clLan);
    link.setTransportFactory([this](TComLan kind, const ModemLink &) {
        auto transport = std::make_unique<ScriptedPeer>(kind);
        // Refuses one attempt only; the flag is cleared as the transport is made.
        transport->refuseOpen = std::exchange(refuseNextOpen, false);
        transport->onWrite = [this](const QByteArray &bytes) { scripted.hear(bytes); };
        // Not owned here. `scripted` refers to this pointer itself, so its replies follow a
        // reconnect to the new transport.
        peer = transport.get();
        return transport;
    });
    QObject::connect(&link, &ModemLink::terminalText, [this](const QByteArray &bytes) { terminal += bytes; });
}

bool ScriptedPeerLink::connect()
{
    link.connectModem();
    return link.isModemOpen();
}

} // namespace z7::test
