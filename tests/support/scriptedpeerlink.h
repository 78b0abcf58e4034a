#pragma once

#include "core/clock.h"
#include "core/eventlog.h"
#include "link/modemlink.h"
#include "modem/modem.h"
#include "link/transport.h"
#include "support/eventlines.h"
#include "support/scripteddialogs.h"
#include "support/testmodem.h"
#include "support/timelimit.h"

#include <QHash>

#include <deque>
#include <functional>
#include <memory>

namespace z7::test {

// What a transport of the tests says of itself, by its kind and by what
// is at its other end ("scripted", "simulated").
class TestTransport : public Transport
{
public:
    TestTransport(TComLan kind, const char *peer)
        : m_kind(kind)
        , m_peer(QLatin1String(peer))
    {
    }

    TComLan kind() const override { return m_kind; }
    QString info() const override
    {
        return QStringLiteral("%1 port control (%2)").arg(m_kind == clLan ? QStringLiteral("LAN") : QStringLiteral("COM"), m_peer);
    }
    QString openStatusText() const override { return QStringLiteral("Modem communication at a %1 peer.").arg(m_peer); }
    QString errorPrefix() const override
    {
        return m_kind == clLan ? QStringLiteral("  LAN ERROR: ") : QStringLiteral("  COM ERROR: ");
    }

private:
    TComLan m_kind;
    QString m_peer;
};

// A transport whose peer is the test: it records what is written, delivers
// what the test (or a scripted modem) says, and can refuse or drop.
class ScriptedPeer : public TestTransport
{
    Q_OBJECT
public:
    explicit ScriptedPeer(TComLan kind = clLan)
        : TestTransport(kind, "scripted")
    {
    }

    void open() override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool isOpening() const override { return false; }
    void write(const QByteArray &bytes) override;

    // What the peer says; nothing while closed.
    void deliver(const QByteArray &bytes);
    // The peer goes away.
    void drop(const QString &reason = QStringLiteral("The modem closed the connection"));

    bool refuseOpen = false;
    QByteArray written;                                      // every byte written while open
    std::function<void(const QByteArray &bytes)> onWrite;    // the peer hears them

private:
    bool m_open = false;
};

// A modem behind a scripted peer that answers command lines the way the
// modem does (its answer, then its prompt, one prompt per line end), after a
// latency on the line, and, if it is slow, one line after the other taking
// its time. Byte-level exchanges are the test's: `takeBytes` sees every
// chunk first and keeps what it handles.
class ScriptedModem
{
public:
    ScriptedModem(Clock &clock, ScriptedPeer *&peer);

    // The answer text of a command line (without its prompt); nullopt: silent.
    std::function<std::optional<QByteArray>(const QByteArray &line)> answer;
    // Sees the bytes before the command line does; true when it took them.
    std::function<bool(const QByteArray &bytes)> takeBytes;
    int latencyMs = 0;      // from a line's end to its answer, answers overlapping
    int answerTimeMs = 0;   // each line handled after the one before, taking this long
    QStringList lines;      // every command line received

    // The modem's own answers: a KR-330 with serial number and pass key,
    // each setting holding standardValue(); a setting is answered with the
    // line and its length.
    static std::optional<QByteArray> standardAnswer(const QByteArray &line);
    // The value a query reads, as the table keeps it: valid for its
    // description, and as far as its kind allows told apart by the command.
    static QByteArray standardValue(const QByteArray &command);

    // Says `bytes` `delayMs` from now, in order with everything said before.
    void say(const QByteArray &bytes, int delayMs = 0);
    // What the modem hears from the link.
    void hear(const QByteArray &bytes);

private:
    void sendDue();

    Clock &m_clock;
    ScriptedPeer *&m_peer;
    QByteArray m_line;
    qint64 m_busyUntil = 0;
    struct Piece
    {
        qint64 due;
        QByteArray bytes;
    };
    std::deque<Piece> m_queue;
    std::unique_ptr<ClockTimer> m_timer;
};

// A modem object on a hand-driven clock whose transport is a scripted peer
// with a scripted modem behind it.
class ScriptedPeerLink
{
public:
    explicit ScriptedPeerLink(const Modem::Setup &setup = testModemSetup());

    // Connects (at once: the peer accepts unless told not to).
    bool connect();
    using Ms = ClockMs;
    // Moves the clock on, from one timer to the next, until the condition
    // holds; false after `limit`.
    bool runUntil(const std::function<bool()> &condition, ClockMs limit = ClockMs{60000})
    {
        return clock.advanceUntil(condition, limit.count);
    }
    void advance(qint64 ms) { clock.advance(ms); }
    QStringList messages() const { return eventMessages(log); }
    // What the modem got over the last connection.
    QByteArray written() const { return peer ? peer->written : QByteArray(); }

    ManualClock clock;
    EventLog log;
    ScriptedDialogs dialogs;
    Modem modem;
    ModemLink &link = modem.link();
    ScriptedPeer *peer = nullptr;   // the transport of the last connect
    bool refuseNextOpen = false;
    ScriptedModem scripted{clock, peer};
    QByteArray terminal;            // what reached the terminal
};

} // namespace z7::test
