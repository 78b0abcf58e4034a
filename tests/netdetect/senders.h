#pragma once

// Many UDP senders on this machine, each on an address of its own in
// 127.0.0.0/8 (all of it is loopback), for tests that flood the listener.
// Plain sockets that only send, so they cost the event loop nothing.
#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace z7::test {

class LoopbackSenders
{
public:
    // Senders 127.<base>.x.y, `count` of them; check ok().
    LoopbackSenders(int count, quint8 base)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                break;
            m_fds.append(fd);
            const quint32 address = 127U << 24 | quint32{base} << 16 | static_cast<quint32>(i + 1);
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_addr.s_addr = htonl(address);
            if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
                break;
            m_addresses.append(QHostAddress(address));
        }
    }
    ~LoopbackSenders()
    {
        for (const int fd : m_fds)
            ::close(fd);
    }
    LoopbackSenders(const LoopbackSenders &) = delete;
    LoopbackSenders &operator=(const LoopbackSenders &) = delete;

    bool ok(int count) const { return m_addresses.size() == count; }
    qsizetype size() const { return m_addresses.size(); }
    const QHostAddress &address(qsizetype sender) const { return m_addresses.at(sender); }

    // Sends from that sender to 127.0.0.1:port; true when the whole datagram went.
    bool send(qsizetype sender, const QByteArray &datagram, quint16 port) const
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const ssize_t sent = ::sendto(m_fds.at(sender), datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                                      reinterpret_cast<const sockaddr *>(&to), sizeof to);
        return sent == datagram.size();
    }

private:
    QList<int> m_fds;
    QList<QHostAddress> m_addresses;
};

} // namespace z7::test
