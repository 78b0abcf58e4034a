#include "link/serialwin.h"

#include "link/registryports.h"

namespace z7 {

std::unique_ptr<SerialBackend> createSerialBackend()
{
    return std::make_unique<WinSerialBackend>();
}

std::unique_ptr<SerialPortSource> createSerialPortSource()
{
    return std::make_unique<RegistryPortSource>(createSystemRegistry());
}

namespace {
constexpr DWORD watchedEvents = EV_RXCHAR | EV_CTS | EV_DSR | EV_RLSD | EV_ERR | EV_RING;   // 0x01B9
constexpr DWORD dataEvents = EV_RXCHAR | EV_ERR;
// How often a port whose driver reports no events is looked at.
constexpr DWORD pollMs = 10;
constexpr DWORD modemStatusBits = MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON;
// How long closing waits for writes still on their way before it cancels them.
constexpr int closeDrainMs = 2000;

QString systemErrorText(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, static_cast<qsizetype>(length)).trimmed()
                              : QStringLiteral("system error %1").arg(code);
    LocalFree(buffer);
    return text;
}

WaitResult deviceLost(DWORD code)
{
    return {WaitResult::Kind::DeviceLost, 0, 0, systemErrorText(code)};
}
} // namespace

QString windowsDevicePath(const QString &port)
{
    if (port.startsWith(QStringLiteral("\\\\")))
        return port;
    return QStringLiteral("\\\\.\\") + port;
}

DCB dcbFor(const DCB &current, const LineSettings &settings)
{
    DCB dcb = current;
    dcb.BaudRate = settings.baud;
    dcb.ByteSize = settings.dataBits;
    dcb.Parity = static_cast<BYTE>(settings.parity);       // the members are the system's codes
    dcb.StopBits = static_cast<BYTE>(settings.stopBits);
    dcb.XonChar = 0;
    dcb.XoffChar = 0;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fTXContinueOnXoff = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    switch (settings.handshake) {
    case THandshakeMode::hmOFF:
        break;
    case THandshakeMode::hmSOFT:
        dcb.fOutX = 1;
        dcb.fInX = 1;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.XonChar = 0x11;
        dcb.XoffChar = 0x13;
        break;
    case THandshakeMode::hmHARD:
        dcb.fOutxCtsFlow = 1;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        break;
    }
    return dcb;
}

// One write the system may still be working on: its bytes and completion
// record stay here until it is done.
struct WinSerialBackend::PendingWrite
{
    OVERLAPPED overlapped{};
    QByteArray bytes;

    explicit PendingWrite(const QByteArray &data)
        : bytes(data)
    {
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~PendingWrite()
    {
        if (overlapped.hEvent)
            CloseHandle(overlapped.hEvent);
    }
    PendingWrite(const PendingWrite &) = delete;
    PendingWrite &operator=(const PendingWrite &) = delete;
};

WinSerialBackend::WinSerialBackend()
    : m_wakeEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    , m_commEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    , m_readEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

WinSerialBackend::~WinSerialBackend()
{
    close();
    for (HANDLE event : {m_wakeEvent, m_commEvent, m_readEvent}) {
        if (event)
            CloseHandle(event);
    }
}

bool WinSerialBackend::open(const QString &port)
{
    if (!m_wakeEvent || !m_commEvent || !m_readEvent) {
        m_error = systemErrorText(GetLastError());
        return false;
    }
    const std::wstring path = windowsDevicePath(port).toStdWString();
    m_handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (m_handle == INVALID_HANDLE_VALUE) {
        m_error = systemErrorText(GetLastError());
        return false;
    }
    // A provisional line until configure(): 9600 baud, 8 data bits, even
    // parity, one stop bit, binary mode only.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (GetCommState(m_handle, &dcb)) {
        LineSettings provisional;
        provisional.parity = TParity::ptEVEN;
        dcb = dcbFor(dcb, provisional);
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        SetupComm(m_handle, 512, 512);
        SetCommState(m_handle, &dcb);
    }
    // A read returns at once with what the driver holds: the bytes are
    // read only after an event said they are there, and the user-interface
    // thread never waits on the line.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    SetCommTimeouts(m_handle, &timeouts);
    m_waitMask = watchedEvents;
    m_polling = false;
    SetCommMask(m_handle, m_waitMask);
    return true;
}

void WinSerialBackend::configure(const LineSettings &settings)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (m_handle == INVALID_HANDLE_VALUE || !GetCommState(m_handle, &dcb))
        return;
    const DCB wanted = dcbFor(dcb, settings);
    SetCommState(m_handle, const_cast<DCB *>(&wanted));   // a refused setting is not reported
}

void WinSerialBackend::setQueueSizes(quint32 in, quint32 out)
{
    if (m_handle != INVALID_HANDLE_VALUE)
        SetupComm(m_handle, in, out);
}

void WinSerialBackend::clear()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    PurgeComm(m_handle, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    reapWrites(QDeadlineTimer(0));
    setDtr(false);
    setRts(false);
}

void WinSerialBackend::close()
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return;
    // What was written before closing goes out, within reason.
    reapWrites(QDeadlineTimer(closeDrainMs));
    if (!m_writes.empty()) {
        CancelIoEx(m_handle, nullptr);
        reapWrites(QDeadlineTimer(QDeadlineTimer::Forever));
    }
    CloseHandle(m_handle);
    m_handle = INVALID_HANDLE_VALUE;
}

void WinSerialBackend::reapWrites(QDeadlineTimer deadline)
{
    std::erase_if(m_writes, [&](const std::unique_ptr<PendingWrite> &write) {
        const qint64 left = deadline.remainingTime();
        const DWORD waitMs = left < 0 ? INFINITE : static_cast<DWORD>(left);
        if (WaitForSingleObject(write->overlapped.hEvent, waitMs) != WAIT_OBJECT_0)
            return false;
        DWORD written = 0;
        GetOverlappedResult(m_handle, &write->overlapped, &written, FALSE);   // errors are not reported
        return true;
    });
}

qint64 WinSerialBackend::write(const QByteArray &bytes)
{
    if (m_handle == INVALID_HANDLE_VALUE || bytes.isEmpty())
        return 0;
    reapWrites(QDeadlineTimer(0));
    auto pending = std::make_unique<PendingWrite>(bytes);
    if (!pending->overlapped.hEvent)
        return 0;
    DWORD written = 0;
    if (WriteFile(m_handle, pending->bytes.constData(), static_cast<DWORD>(pending->bytes.size()), &written,
                  &pending->overlapped))
        return written;
    if (GetLastError() == ERROR_IO_PENDING)
        m_writes.push_back(std::move(pending));
    return 0;   // in progress, or refused: write errors are not reported to the owner
}

std::optional<quint32> WinSerialBackend::queuedInput() const
{
    DWORD errors = 0;
    COMSTAT status{};
    if (m_handle == INVALID_HANDLE_VALUE || !ClearCommError(m_handle, &errors, &status))
        return std::nullopt;
    return status.cbInQue;
}

qint64 WinSerialBackend::bytesAvailable() const
{
    return queuedInput().value_or(0);
}

std::optional<QByteArray> WinSerialBackend::readAll()
{
    const std::optional<quint32> queued = queuedInput();
    if (!queued) {
        m_error = systemErrorText(GetLastError());
        return std::nullopt;
    }
    if (*queued == 0)
        return QByteArray();
    QByteArray data(static_cast<qsizetype>(*queued), Qt::Uninitialized);
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_readEvent;
    ResetEvent(m_readEvent);
    DWORD count = 0;
    if (!ReadFile(m_handle, data.data(), *queued, &count, &overlapped)) {
        // The bytes are in the driver's queue: a read that is pending ends at once.
        if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(m_handle, &overlapped, &count, TRUE)) {
            m_error = systemErrorText(GetLastError());
            return std::nullopt;
        }
    }
    data.truncate(static_cast<qsizetype>(count));
    return data;
}

void WinSerialBackend::setDtr(bool on)
{
    if (m_handle != INVALID_HANDLE_VALUE)
        EscapeCommFunction(m_handle, on ? SETDTR : CLRDTR);
}

void WinSerialBackend::setRts(bool on)
{
    if (m_handle != INVALID_HANDLE_VALUE)
        EscapeCommFunction(m_handle, on ? SETRTS : CLRRTS);
}

bool WinSerialBackend::lineState(quint32 modemStatusBit) const
{
    DWORD status = 0;
    if (m_handle == INVALID_HANDLE_VALUE || !GetCommModemStatus(m_handle, &status))
        return false;
    return status & modemStatusBit;
}

// Drivers differ in what they report: a port without modem lines (a
// pseudo-terminal under Wine) refuses line events, and some end a wait with
// an error although the port is fine (Wine's again). The wait then narrows
// to data, and when even that fails it looks at the queue every few
// milliseconds. A port whose queue cannot be read any more is gone.
WaitResult WinSerialBackend::waitForEvent()
{
    for (;;) {
        if (WaitForSingleObject(m_wakeEvent, 0) == WAIT_OBJECT_0)
            return {};
        // Bytes that came while the last event was being handled.
        const std::optional<quint32> queued = queuedInput();
        if (!queued)
            return deviceLost(GetLastError());
        if (*queued > 0)
            return {WaitResult::Kind::Events, SerialEvent::rxChar, modemStatus(), {}};
        if (m_polling) {
            if (WaitForSingleObject(m_wakeEvent, pollMs) == WAIT_OBJECT_0)
                return {};
            continue;
        }

        OVERLAPPED overlapped{};
        overlapped.hEvent = m_commEvent;
        ResetEvent(m_commEvent);
        DWORD mask = 0;
        if (!WaitCommEvent(m_handle, &mask, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                if (m_waitMask != dataEvents) {
                    m_waitMask = dataEvents;
                    SetCommMask(m_handle, m_waitMask);
                } else {
                    m_polling = true;
                }
                continue;
            }
            HANDLE handles[2] = {m_wakeEvent, m_commEvent};
            if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0) {
                // Woken: an empty event mask ends the pending wait.
                SetCommMask(m_handle, 0);
                CancelIoEx(m_handle, &overlapped);
                DWORD ignored = 0;
                GetOverlappedResult(m_handle, &overlapped, &ignored, TRUE);
                return {};
            }
            DWORD ignored = 0;
            if (!GetOverlappedResult(m_handle, &overlapped, &ignored, FALSE)) {
                // A wait that ends in an error on a port that is still
                // there: this driver's waits cannot be trusted.
                m_polling = true;
                continue;
            }
        }
        const quint32 events = mask & watchedEvents;
        if (events != 0)
            return {WaitResult::Kind::Events, events, modemStatus(), {}};
    }
}

quint32 WinSerialBackend::modemStatus() const
{
    DWORD status = 0;
    if (!GetCommModemStatus(m_handle, &status))
        return 0;
    return status & modemStatusBits;
}

void WinSerialBackend::wake()
{
    SetEvent(m_wakeEvent);
}

} // namespace z7
