#pragma once

#include "support/testutil.h"

#include <QByteArray>
#include <QTcpSocket>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace z7::test {

// A deliberately plain Telnet client for talking to the simulator: it
// answers the terminal-type question with "dumb", refuses every other
// option, collapses FF FF and doubles FF on the way out.
class RawTelnet
{
public:
    explicit RawTelnet(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            const qsizetype before = data.size();
            parse(socket.readAll());
            arrivals += data.size() > before ? 1 : 0;
        });
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(3000);
    }

    bool isConnected() const { return socket.state() == QAbstractSocket::ConnectedState; }

    void send(const QByteArray &bytes) { socket.write(QByteArray(bytes).replace("\xff", "\xff\xff")); }

    // Waits until `text` arrived (or the time is up) and returns all data so far.
    QByteArray waitFor(const QByteArray &text, int timeoutMs = 3000)
    {
        test::waitFor([&] { return data.contains(text); }, timeoutMs);
        return data;
    }
    QByteArray waitForSize(qsizetype size, int timeoutMs = 3000)
    {
        test::waitFor([&] { return data.size() >= size; }, timeoutMs);
        return data;
    }
    QByteArray take()
    {
        return std::exchange(data, QByteArray());
    }
    // Waits until `marker` arrived and drops the data up to its end: what is
    // left, and what comes after, is what the modem said after the marker.
    bool skipPast(const QByteArray &marker, int timeoutMs = 3000)
    {
        const qsizetype at = waitFor(marker, timeoutMs).indexOf(marker);
        if (at < 0)
            return false;
        data.remove(0, at + marker.size());
        return true;
    }
    bool waitForDisconnect(int timeoutMs = 3000)
    {
        return test::waitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }

    QByteArray data;
    int arrivals = 0;   // reads that brought data
    QTcpSocket socket;

private:
    void parse(const QByteArray &bytes)
    {
        m_wire += bytes;
        while (!m_wire.isEmpty()) {
            const unsigned char first = static_cast<unsigned char>(m_wire[0]);
            if (first != 0xFF) {
                data += m_wire[0];
                m_wire.remove(0, 1);
                continue;
            }
            if (m_wire.size() < 2)
                return;
            const unsigned char command = static_cast<unsigned char>(m_wire[1]);
            if (command == 0xFF) {   // a data byte FF
                data += '\xff';
                m_wire.remove(0, 2);
            } else if (command >= 251 && command <= 254) {   // WILL WONT DO DONT
                if (m_wire.size() < 3)
                    return;
                const char option = m_wire[2];
                if (command == 253)   // DO
                    reply(option == 24 ? 251 : 252, option);   // WILL TTYPE, WONT others
                else if (command == 251)   // WILL
                    reply(254, option);        // DONT
                m_wire.remove(0, 3);
            } else if (command == 250) {   // SB ... IAC SE
                const qsizetype end = m_wire.indexOf("\xff\xf0");
                if (end < 0)
                    return;
                if (m_wire.mid(2, 2) == QByteArray("\x18\x01", 2))   // TTYPE SEND
                    socket.write(QByteArray("\xff\xfa\x18\x00" "dumb\xff\xf0", 10));
                m_wire.remove(0, end + 2);
            } else {
                m_wire.remove(0, 2);
            }
        }
    }
    void reply(int verb, char option)
    {
        const char bytes[3] = {'\xff', static_cast<char>(verb), option};
        socket.write(bytes, 3);
    }

    QByteArray m_wire;
};

// The program's end of the simulator's pseudo-terminal, opened by path.
class RawSerial
{
public:
    explicit RawSerial(const QString &path)
        : m_path(path.toLocal8Bit())
        , m_fd(::open(m_path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK))
    {
    }
    ~RawSerial() { close(); }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The program closes the port and opens it again.
    bool reopen()
    {
        close();
        m_fd = ::open(m_path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        return m_fd >= 0;
    }
    RawSerial(const RawSerial &) = delete;
    RawSerial &operator=(const RawSerial &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    void send(const QByteArray &bytes) const { write(bytes); }
    // As much as the terminal takes now; the count written.
    qsizetype write(const QByteArray &bytes) const
    {
        const ssize_t n = ::write(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        return n > 0 ? n : 0;
    }
    // Serves events (the simulator runs in this thread) until `text` arrived.
    QByteArray waitFor(const QByteArray &text, int timeoutMs = 3000)
    {
        test::waitFor([&] {
            readAvailable();
            return data.contains(text) || m_gone;
        }, timeoutMs);
        return data;
    }
    QByteArray waitForSize(qsizetype size, int timeoutMs = 3000)
    {
        test::waitFor([&] {
            readAvailable();
            return data.size() >= size || m_gone;
        }, timeoutMs);
        return data;
    }
    QByteArray take()
    {
        readAvailable();
        return std::exchange(data, QByteArray());
    }
    // As RawTelnet::skipPast.
    bool skipPast(const QByteArray &marker, int timeoutMs = 3000)
    {
        const qsizetype at = waitFor(marker, timeoutMs).indexOf(marker);
        if (at < 0)
            return false;
        data.remove(0, at + marker.size());
        return true;
    }
    // Reads what is there; the count read.
    qsizetype readNow()
    {
        const qsizetype before = data.size();
        readAvailable();
        return data.size() - before;
    }
    bool gone()
    {
        readAvailable();
        return m_gone;
    }

    QByteArray data;
    int arrivals = 0;   // reads that brought data

private:
    void readAvailable()
    {
        char buffer[4096];
        bool arrived = false;
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                data.append(buffer, n);
                arrived = true;
                continue;
            }
            arrivals += arrived ? 1 : 0;
            if (n < 0 && errno == EIO)
                m_gone = true;
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 0) > 0 && (fd.revents & POLLHUP))
                m_gone = true;
            return;
        }
    }
    QByteArray m_path;
    int m_fd;
    bool m_gone = false;
};

} // namespace z7::test
