/*
 * Polls an address source on a timer and emits a signal only when the list differs from the last
 * one reported, order included.
 */
#include "netdetect/addresswatch.h"

#include <QNetworkInterface>

namespace z7 {

LocalAddressWatch::LocalAddressWatch(AddressSource source, QObject *parent)
    : QObject(parent)
    , m_source(source ? std::move(source) : AddressSource(&LocalAddressWatch::systemAddresses))
{
    connect(&m_timer, &QTimer::timeout, this, &LocalAddressWatch::check);
}

void LocalAddressWatch::start(int intervalMs)
{
    // check() never compares an empty list, so clearing here makes it report on every start, even
    // when the addresses are the same as before a restart.
    m_addresses.clear();
    check();
    m_timer.start(intervalMs);
}

void LocalAddressWatch::check()
{
    QList<QHostAddress> current = m_source();
    if (current.isEmpty())
        current.append(QHostAddress(QHostAddress::LocalHost));
    if (current == m_addresses)
        return;
    // Stored before the signal goes out, so a slot that reads addresses() already gets the new
    // list.
    m_addresses = current;
    emit addressesChanged(m_addresses);
}

QList<QHostAddress> LocalAddressWatch::systemAddresses()
{
    QList<QHostAddress> addresses;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp)
            || interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses.append(entry.ip());
        }
    }
    return addresses;
}

} // namespace z7
