#pragma once

#include "support/scriptedpeerlink.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace z7::test {

// A peer on 127.0.0.1 that answers command lines as a KR-330 does until it
// hears `trigger`, then sends `bytes` bytes without a line end, a chunk at a
// time as the socket takes them (so the flood does not sit in its own
// buffers).
class FloodPeer : public QObject
{
public:
    FloodPeer(QByteArray trigger, qint64 bytes)
        : m_trigger(std::move(trigger))
        , m_left(bytes)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_socket = m_server.nextPendingConnection();
            connect(m_socket, &QTcpSocket::readyRead, this, [this] { heard(m_socket->readAll()); });
            connect(m_socket, &QTcpSocket::bytesWritten, this, [this] { flood(); });
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    bool flooding() const { return m_flooding; }
    qint64 left() const { return m_left; }

private:
    void heard(const QByteArray &bytes)
    {
        for (const char byte : bytes) {
            if (byte == '\x1b') {
                m_line.clear();
            } else if (byte == '\r') {
                const QByteArray line = std::exchange(m_line, QByteArray()).trimmed();
                if (m_flooding)
                    continue;
                if (line == m_trigger) {
                    m_flooding = true;
                    flood();
                    continue;
                }
                if (const std::optional<QByteArray> answer = ScriptedModem::standardAnswer(line))
                    m_socket->write(*answer + "\r\ncmd: ");
            } else if (byte != '\n' && byte != '\0') {
                m_line.append(byte);
            }
        }
    }
    void flood()
    {
        constexpr qint64 chunk = 256 * 1024;
        if (!m_flooding || m_left <= 0 || m_socket->bytesToWrite() > chunk)
            return;
        const qint64 now = std::min(chunk, m_left);
        m_left -= now;
        m_socket->write(QByteArray(now, 'x'));
    }

    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_trigger;
    QByteArray m_line;
    qint64 m_left;
    bool m_flooding = false;
};

} // namespace z7::test
