/*
 * Runs a serial port with one reader thread per open session. The reader waits on the device and
 * passes each event to dispatchCommEvent() on the port's own thread, which reads the bytes, cuts
 * them into lines if asked and emits the signals. Closing detaches the session at once, but its
 * thread and device are torn down in reapRetired(), which is put off while an event is being
 * dispatched. Session ids keep late events of a closed session away from its successor.
 */
#include "link/comport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace z7 {

// An open device and the thread that waits on it; they live and die together.
struct TComPort::Session
{
    quint64 id = 0;
    std::unique_ptr<SerialBackend> device;
    // Declared after the device so that it is destroyed first; the thread holds a reference to the
    // device.
    std::unique_ptr<TCommThread> thread;
};

TCommThread::TCommThread(TComPort &port, SerialBackend &device, quint64 session)
    : m_port(port)
    , m_device(device)
    , m_session(session)
{
}

void TCommThread::run()
{
    while (!isInterruptionRequested()) {
        const WaitResult event = m_device.waitForEvent();
        // An event that arrives while the session is being closed is dropped here.
        if (event.kind == WaitResult::Kind::Woken || isInterruptionRequested())
            return;
        QMetaObject::invokeMethod(
            &m_port, [this, event] { m_port.dispatchCommEvent(m_session, event); }, Qt::BlockingQueuedConnection);
        if (event.kind == WaitResult::Kind::DeviceLost)
            return;
    }
}

TComPort::TComPort(QObject *parent)
    : QObject(parent)
{
}

TComPort::~TComPort()
{
    // close() returns early on a port already shut, yet a session retired during a dispatch may
    // still await its timer, hence the second call.
    close();
    reapRetired();
}

void TComPort::setWinQSizes(quint32 in, quint32 out)
{
    m_queueIn = in;
    m_queueOut = out;
}

void TComPort::open()
{
    if (portOpen())
        return;
    auto session = std::make_unique<Session>();
    session->id = m_nextSessionId++;
    session->device = m_backendFactory();
    // The session is still local here, so a throw discards it and leaves the port closed.
    if (!session->device->open(m_port))
        throw EComError(QStringLiteral("TCOMPORT : cannot open ") + m_port + u'\r' + session->device->errorString());
    session->device->clear();
    // Settings reach the device only here; changing them on an open port takes effect at the next
    // open().
    session->device->configure(m_settings);
    session->device->setQueueSizes(m_queueIn, m_queueOut);
    session->thread = std::make_unique<TCommThread>(*this, *session->device, session->id);
    m_session = std::move(session);
    m_session->thread->start();
    emit portOpened();
}

void TComPort::close()
{
    if (!portOpen())
        return;
    // The move empties m_session, so portOpen() is already false when portClosed is emitted, even
    // if the device itself is closed later.
    retire(std::move(m_session));
    emit portClosed();
}

void TComPort::retire(std::unique_ptr<Session> session)
{
    session->thread->requestInterruption();
    session->device->wake();
    m_retired.push_back(std::move(session));
    reapRetired();
}

void TComPort::reapRetired()
{
    // Waiting for the thread now would deadlock: it cannot end before the dispatch that led here
    // returns.
    if (m_dispatchDepth > 0) {   // a reader may be blocked on the hand-over in progress
        QTimer::singleShot(0, this, &TComPort::reapRetired);
        return;
    }
    for (auto &session : m_retired) {
        // Serve a hand-over the reader may be blocked in, so it can see the
        // interruption and end.
        while (!session->thread->wait(QDeadlineTimer(5)))
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        // Closed only once the thread has ended, since until then it may still be using the
        // device.
        session->device->close();
    }
    m_retired.clear();
}

void TComPort::dispatchCommEvent(quint64 session, const WaitResult &event)
{
    if (!m_session || m_session->id != session)
        return;   // a hand-over from a closed session
    // A counter, not a flag: a slot that runs its own event loop can let a reopened session's
    // event be dispatched inside this one.
    ++m_dispatchDepth;
    if (event.kind == WaitResult::Kind::DeviceLost) {
        close();
        emit deviceLost(event.reason);
    } else {
        if (event.events & SerialEvent::rxChar)
            handleReceive();
        const quint32 lineEvents = event.events & ~SerialEvent::rxChar;
        // A slot on received, or a failed read, may have closed the port in the meantime.
        if (lineEvents != 0 && portOpen())
            handleLineEvent(lineEvents, event.modemStatus);
    }
    --m_dispatchDepth;
}

void TComPort::handleReceive()
{
    const std::optional<QByteArray> data = m_session->device->readAll();
    if (!data) {
        // Fetched before close(), which leaves m_session null.
        const QString reason = m_session->device->errorString();
        close();
        emit deviceLost(reason);
        return;
    }
    if (data->isEmpty() || !portOpen())
        return;
    if (m_receiveMode == TReceiveMode::rmRAW) {
        doReceive(*data);
        return;
    }
    // At most one line per receive event; a second one waits for the next.
    m_rxBuf += *data;
    if (m_terminator.isEmpty())
        return;
    // With the terminator CR LF, a buffer of "OK\r\nRI" delivers "OK\r\n", terminator included,
    // and keeps "RI" for later events.
    const qsizetype at = m_rxBuf.indexOf(m_terminator);
    if (at < 0)
        return;
    const QByteArray line = m_rxBuf.left(at + m_terminator.size());
    m_rxBuf.remove(0, line.size());
    doReceive(line);
}

void TComPort::doReceive(const QByteArray &data)
{
    emit received(data);
}

void TComPort::handleLineEvent(quint32 events, quint32 status)
{
    // One event can carry several flags, so each is tested on its own; the new level comes from
    // the status bits.
    if (events & SerialEvent::cts) {
        m_cts = status & ModemStatus::cts;
        emit ctsChanged(m_cts);
    }
    if (events & SerialEvent::dsr) {
        m_dsr = status & ModemStatus::dsr;
        emit dsrChanged(m_dsr);
    }
    if (events & SerialEvent::rlsd) {
        m_rlsd = status & ModemStatus::rlsd;
        emit rlsdChanged(m_rlsd);
    }
    if (events & SerialEvent::ring) {
        m_ring = status & ModemStatus::ring;
        emit ringChanged(m_ring);
    }
    if (events & SerialEvent::err)
        emit error();
}

void TComPort::send(const QByteArray &data)
{
    if (portOpen())
        m_session->device->write(data);
    // Emitted even when the port is closed and nothing was written.
    emit transmitted();
}

quint32 TComPort::sendByteBuf(const char *data, qint32 size)
{
    quint32 written = 0;
    if (portOpen() && size > 0)
        written = static_cast<quint32>(m_session->device->write(QByteArray(data, size)));
    emit transmitted();
    return written;
}

void TComPort::setDTR(bool on)
{
    if (portOpen())
        m_session->device->setDtr(on);
}

void TComPort::setRTS(bool on)
{
    if (portOpen())
        m_session->device->setRts(on);
}

QString TComPort::terminator() const
{
    QString text;
    // The unsigned cast keeps bytes above 127 positive: 0xC8 gives "#200", not "#-56".
    for (char byte : m_terminator)
        text += u'#' + QString::number(static_cast<unsigned char>(byte));
    return text;
}

// Drops the first character unread and splits the rest at "#": "#13#10" becomes "13#10", then the
// bytes 13 and 10. A token that is no number, such as the empty one in "##", restores CR LF before
// throwing.
void TComPort::setTerminator(const QString &text)
{
    m_terminator.clear();
    QByteArray rest = text.toLatin1();
    if (!rest.isEmpty())
        rest.remove(0, 1);
    while (!rest.isEmpty()) {
        const QByteArray token = nextToken(rest, '#');
        bool ok = false;
        const int code = token.toInt(&ok);
        if (!ok) {
            m_terminator = QByteArrayLiteral("\r\n");
            throw EComError(QStringLiteral("Illegal terminator string.\rformat : #<asciicode>#<asciicode>#<...>\r"
                                           "example: #13#10"));
        }
        // Only the low byte is kept, so "#269" gives 13.
        m_terminator.append(static_cast<char>(code & 0xFF));
    }
    if (m_terminator.isEmpty())
        throw EComError(QStringLiteral("Terminator string cannot be empty!"));
}

// Cuts the first token and its separator off `text`: "13#10" returns "13" and leaves "10". Without
// a separator the whole text is returned and `text` ends up empty.
QByteArray TComPort::nextToken(QByteArray &text, char separator)
{
    const qsizetype at = text.indexOf(separator);
    if (at < 0)
        return std::exchange(text, QByteArray());
    const QByteArray token = text.left(at);
    text.remove(0, at + 1);
    return token;
}

namespace {
// Indexed by the enum's numeric value, in both directions, so the order must follow TParity, and
// the next table's TStopBit.
const char *const parityNames[] = {"ptNONE", "ptODD", "ptEVEN", "ptMARK", "ptSPACE"};
const char *const stopBitNames[] = {"sbONE", "sbONE5", "sbTWO"};

template<std::size_t N>
int indexOfName(const char *const (&names)[N], const QString &name)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}
} // namespace

QString TComPort::parityToStr(TParity parity)
{
    return QLatin1String(parityNames[static_cast<int>(parity)]);
}

int TComPort::strToParity(const QString &name)
{
    return indexOfName(parityNames, name);
}

QString TComPort::stopbToStr(TStopBit stopBits)
{
    return QLatin1String(stopBitNames[static_cast<int>(stopBits)]);
}

int TComPort::strToStopb(const QString &name)
{
    return indexOfName(stopBitNames, name);
}

} // namespace z7
