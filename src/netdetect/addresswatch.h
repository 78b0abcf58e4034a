#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

namespace z7 {

// Watches this machine's IPv4 addresses and says when they change, once at
// start and then on every change seen by a poll once a second.
class LocalAddressWatch : public QObject
{
    Q_OBJECT
public:
    using AddressSource = std::function<QList<QHostAddress>()>;

    // Without a source the addresses of the interfaces that are up are used.
    explicit LocalAddressWatch(AddressSource source = {}, QObject *parent = nullptr);

    // Reports the current addresses and starts polling.
    void start(int intervalMs = 1000);
    // Polls once; reports when the addresses differ from the last ones.
    void check();

    const QList<QHostAddress> &addresses() const { return m_addresses; }

    // The IPv4 addresses of every interface that is up, loopback only when
    // there is no other.
    static QList<QHostAddress> systemAddresses();

signals:
    // The local addresses changed; never empty.
    void addressesChanged(const QList<QHostAddress> &addresses);

private:
    AddressSource m_source;
    QList<QHostAddress> m_addresses;
    QTimer m_timer;
};

} // namespace z7
