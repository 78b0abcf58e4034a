#pragma once

#include "link/portlist.h"

namespace z7 {

// The serial ports of a Linux system, read from sysfs below `root` ("/" on
// a real system; tests use fake trees):
//  - every tty of /sys/class/tty backed by a device, except 8250-style ttyS
//    ports without a UART (type 0), and every rfcomm port;
//  - USB ports carry their device's manufacturer and product strings;
//  - rfcomm ports name their paired device from BlueZ's store in
//    /var/lib/bluetooth when that can be read.
class SysfsPortSource : public SerialPortSource
{
public:
    explicit SysfsPortSource(QString root = QStringLiteral("/"));
    QList<SerialDeviceInfo> ports() const override;

private:
    QString path(const QString &relative) const;
    QString usbDescription(const QString &devicePath) const;
    QString pairedDeviceName(const QString &address) const;

    QString m_root;
};

} // namespace z7
