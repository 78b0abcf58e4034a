/*
 * Holds the transport to the modem and routes bytes between it, the running job and the terminal.
 * connectModem() builds a fresh transport, whose signals lead to transportOpened(),
 * transportFailed(), transportLost() or received(). Incoming bytes go to the session if there is
 * one, otherwise to the terminal, and typed input is refused while a job holds the conversation.
 * Prompts expected by write() and prompts found by countPrompts() are balanced to tell how many
 * answers are still due.
 */
#include "link/modemlink.h"

#include "core/clock.h"
#include "core/dialogs.h"
#include "core/eventlog.h"
#include "link/conversationtrace.h"
#include "link/serialtransport.h"
#include "link/session.h"
#include "link/telnettransport.h"
#include "link/transport.h"

namespace z7 {

namespace {
const QString comLanUndefined = QStringLiteral("Program error, device ComLan not defined!");
const QByteArray promptPattern = "\r\ncmd: ";

// Every kind but clCom gets the network transport; connectModem() turns clNil away before it comes
// here.
std::unique_ptr<Transport> systemTransport(TComLan kind, const ModemLink &link)
{
    if (kind == clCom)
        return std::make_unique<SerialTransport>(link.serialPort());
    return std::make_unique<TelnetTransport>(link.lanHost(), link.lanPort());
}
} // namespace

ModemLink::ModemLink(EventLog &eventLog, Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , m_eventLog(eventLog)
    , m_dialogs(dialogs)
    , m_clock(&QtClock::instance())
    , m_transportFactory(systemTransport)
{
}

ModemLink::~ModemLink()
{
    if (m_session)
        m_session->end();
    // Signals the transport may emit while it is destroyed must not reach a link that is half
    // gone.
    if (m_transport)
        m_transport->disconnect(this);
}

// Leaves an open transport of the other kind alone: isModemOpen() then says false and its bytes
// are ignored, until connectModem() or closeModem() closes it.
void ModemLink::setComLan(TComLan kind)
{
    m_comLan = kind;
}

bool ModemLink::isModemOpen() const
{
    return m_transport && m_transport->kind() == m_comLan && m_transport->isOpen();
}

bool ModemLink::isConnecting() const
{
    return m_transport && m_transport->isOpening();
}

std::unique_ptr<Transport> ModemLink::createTransport(TComLan kind)
{
    std::unique_ptr<Transport> transport = m_transportFactory(kind, *this);
    Transport *raw = transport.get();
    connect(raw, &Transport::opened, this, &ModemLink::transportOpened);
    connect(raw, &Transport::openFailed, this, &ModemLink::transportFailed);
    connect(raw, &Transport::lost, this, &ModemLink::transportLost);
    // The sender is passed along so that received() can drop bytes from a transport that has since
    // been replaced.
    connect(raw, &Transport::received, this, [this, raw](const QByteArray &data) { received(raw, data); });
    return transport;
}

// The result comes through linkStateChanged, not as a return value. A call while an attempt is
// running does nothing.
void ModemLink::connectModem()
{
    if (isConnecting())
        return;
    if (m_comLan == clNil) {
        m_dialogs.show(Dialogs::Box::Error, comLanUndefined);
        emit linkStateChanged(false);
        return;
    }
    // closeModem() clears m_clickConnect, but conModemClick() comes here only with the link
    // closed, so its mark survives.
    if (isModemOpen())
        closeModem();
    // The one of the other kind that may still be open goes too.
    if (m_transport)
        m_transport->close();
    m_transport = createTransport(m_comLan);
    resetLineState();
    // A refusal is known before opening, so no connection attempt is logged; it takes the same way
    // out as a failed open.
    if (const std::optional<LinkFailure> refused = m_transport->refusal()) {
        transportFailed(*refused);
        return;
    }
    m_eventLog.addEventInfo(QStringLiteral("TRY CONNECT: ") + comLanInfo());
    m_transport->open();
    emit statusChanged();
}

void ModemLink::transportOpened()
{
    m_eventLog.addEventInfo(QStringLiteral("  CONNECTED: ") + comLanInfo());
    resetLineState();
    emit linkStateChanged(true);
    emit statusChanged();
    // Read and cleared in one step before the signal, so one click reports one attempt, and a
    // receiver that connects again does not find the old mark.
    if (std::exchange(m_clickConnect, false))
        emit connectAttempted();
}

void ModemLink::transportFailed(const LinkFailure &failure)
{
    for (const QString &line : failure.errorLines)
        m_eventLog.addEventError(line);
    if (!failure.box.isEmpty())
        m_dialogs.show(Dialogs::Box::Error, failure.box);
    emit linkStateChanged(false);
    emit statusChanged();
    if (std::exchange(m_clickConnect, false))
        emit connectAttempted();
}

void ModemLink::closeModem()
{
    if (m_comLan == clNil) {
        m_dialogs.show(Dialogs::Box::Error, comLanUndefined + QStringLiteral("!!"));
        emit linkStateChanged(false);
        return;
    }
    // Both are read before close() changes them; the log entry is written only if there was
    // something to close.
    const bool wasOpen = isModemOpen();
    const bool wasOpening = isConnecting();
    if (m_transport)
        m_transport->close();
    // Closing during an attempt withdraws the click, so no connectAttempted follows for it.
    m_clickConnect = false;
    if (wasOpen || wasOpening)
        m_eventLog.addEventInfo(QStringLiteral("CLOSE: ") + comLanInfo());
    if (m_session)
        m_session->interrupt(SessionMachine::Interruption::LinkLost, QStringLiteral("the link closed"));
    resetLineState();
    emit linkStateChanged(false);
    emit statusChanged();
}

void ModemLink::transportLost(const QString &reason)
{
    // A transport that has been replaced may still report its loss; that must not end the session
    // on the present one.
    auto *from = qobject_cast<Transport *>(sender());
    if (from != m_transport.get())
        return;
    m_eventLog.addEventError(m_transport->errorPrefix() + reason + QStringLiteral(": ") + comLanInfo());
    if (m_session)
        m_session->interrupt(SessionMachine::Interruption::LinkLost, QStringLiteral("the link closed"));
    resetLineState();
    emit linkStateChanged(false);
    emit statusChanged();
}

void ModemLink::conModemClick()
{
    if (isConnecting())
        return;
    if (isModemOpen()) {
        closeModem();
    } else {
        // Set before the call, because a refusal is reported from inside connectModem() and needs
        // the mark.
        m_clickConnect = true;
        connectModem();
    }
    emit statusChanged();
}

// The caller says in prompts how many prompts these bytes will bring. They are added to
// answersDue() rather than to the raw count, so answers given up as stale are dropped here.
void ModemLink::write(const QByteArray &bytes, int prompts)
{
    m_txBytes += bytes.size();
    if (isModemOpen()) {
        // Due before it goes: an answer may come back before write() returns.
        m_answersDue = answersDue() + prompts;
        // Must follow the line above: with a fresh send time stale answers would count again, and
        // two old ones plus one new would give 3 instead of 1.
        m_lastSentMs = m_clock->nowMs();
        if (m_trace)
            m_trace->sent(bytes);   // before it goes: the answer may come back at once
        m_transport->write(bytes);
    }
    emit statusChanged();
}

// Returns how many bytes the transport took, which may be fewer than size, and 0 when the link is
// closed. The transport decides through counted whether they enter the TX total. No prompts are
// expected for a block.
qint32 ModemLink::writeBlock(const char *data, qint32 size)
{
    if (!isModemOpen())
        return 0;
    bool counted = true;
    const qint32 taken = m_transport->writeBlock(data, size, counted);
    // Traced after the call, unlike in write(), since only then is it known how many bytes went.
    if (m_trace && taken > 0)
        m_trace->sent(QByteArray(data, taken));
    if (counted)
        m_txBytes += taken;
    m_lastSentMs = m_clock->nowMs();
    emit statusChanged();
    return taken;
}

// False means nothing was sent, because the link is closed or a job is running. Text with two
// carriage returns raises the answers due by 2.
bool ModemLink::sendTyped(const QByteArray &bytes)
{
    if (!isModemOpen() || m_conversation.isBusy())
        return false;
    // Each line end typed makes the modem prompt once.
    write(bytes, static_cast<int>(bytes.count('\r')));
    return true;
}

// Returns null, and creates no session, when another job holds the conversation or the name is
// empty. A caller must test for that before using it.
ModemSession *ModemLink::beginSession(const QString &job)
{
    if (!m_conversation.begin(job))
        return nullptr;
    m_session = new ModemSession(*this, job);
    return m_session;
}

// Passes the wish on; the conversation stays taken until sessionEnded().
void ModemLink::requestJobStop(const QString &why)
{
    if (m_session)
        m_session->requestStop(why);
}

void ModemLink::sessionEnded(ModemSession &session)
{
    // A session that ends late must not release the conversation of its successor.
    if (m_session == &session) {
        // Cleared before end(), because busyChanged(false) may lead a receiver to begin the next
        // session at once, and that pointer would then be wiped out.
        m_session = nullptr;
        m_conversation.end();
    }
}

// Silence is measured from the later of the last send and the last receipt: sent at 1000 and
// received at 1400, it counts from 1400. Once it reaches staleAnswerMs, nothing is considered due,
// though the stored count stays until the next write or chunk.
int ModemLink::answersDue() const
{
    if (m_answersDue > 0 && m_clock->nowMs() - std::max(m_lastReceivedMs, m_lastSentMs) >= staleAnswerMs)
        return 0;
    return m_answersDue;
}

void ModemLink::resetLineState()
{
    m_answersDue = 0;
    m_promptTail.clear();
}

// A prompt may arrive split across two chunks: the end of the one before
// is searched with each chunk.
void ModemLink::countPrompts(const QByteArray &data)
{
    // One byte less than a prompt, here 6, so neither the tail nor the start of the new data can
    // hold a whole prompt that would be counted twice.
    const qsizetype keep = promptPattern.size() - 1;
    const QByteArray seam = m_promptTail + data.left(keep);
    // A match in the seam crosses into the tail: it is not one of data's own.
    const auto prompts = static_cast<int>(seam.count(promptPattern) + data.count(promptPattern));
    // A chunk shorter than that keeps part of the older tail, so a prompt arriving one byte at a
    // time is still found. Prompts nobody waited for stop the count at 0.
    m_promptTail = data.size() >= keep ? data.right(keep) : seam.right(keep);
    m_answersDue = std::max(0, answersDue() - prompts);
}

void ModemLink::received(Transport *from, const QByteArray &data)
{
    // Bytes of a link of the other kind are not this link's.
    if (from != m_transport.get() || from->kind() != m_comLan)
        return;
    m_rxBytes += data.size();
    if (m_trace)
        m_trace->received(data);
    countPrompts(data);
    // Set after countPrompts(), which must judge staleness by the silence before this chunk.
    m_lastReceivedMs = m_clock->nowMs();
    if (m_session)
        m_session->collect(data);
    else
        emit terminalText(data);
    emit statusChanged();
}

QString ModemLink::settingsInfo() const
{
    if (m_comLan == clCom)
        return QStringLiteral("COM port control (%1)").arg(m_serialPort);
    return QStringLiteral("LAN port control (%1)").arg(m_lanHost);
}

// A transport of the chosen kind describes itself, even after it has closed; otherwise the
// description comes from the settings. The check for clNil comes first because settingsInfo()
// would call it LAN.
QString ModemLink::comLanInfo() const
{
    if (m_comLan == clNil)
        return comLanUndefined + QStringLiteral("!!");
    if (m_transport && m_transport->kind() == m_comLan)
        return m_transport->info();
    return settingsInfo();
}

QString ModemLink::statusText() const
{
    if (!isModemOpen())
        return QStringLiteral("Please select communication and press >con modem< !");
    return m_transport->openStatusText();
}

QString ModemLink::statusDataText() const
{
    return QStringLiteral("TX:%1   RX:%2").arg(m_txBytes).arg(m_rxBytes);
}

} // namespace z7
