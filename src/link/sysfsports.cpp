/*
 * Builds the list of serial ports by walking the tty class directory under a configurable root.
 * ports() decides for each entry whether it is Bluetooth, USB or a plain port. It asks
 * pairedDeviceName() or usbDescription() for the readable text, and both answer with an empty
 * string when they find nothing. Nothing is cached, so each call reads the file system afresh.
 */
#include "link/sysfsports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace z7 {

namespace {
// A file that cannot be opened reads the same as an empty one; callers treat both as "not known".
QString readLine(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readLine()).trimmed();
}
} // namespace

SysfsPortSource::SysfsPortSource(QString root)
    : m_root(std::move(root))
{
}

QString SysfsPortSource::path(const QString &relative) const
{
    // `relative` must not start with a slash: filePath() returns an absolute path unchanged, and
    // the root would be ignored.
    return QDir(m_root).filePath(relative);
}

QList<SerialDeviceInfo> SysfsPortSource::ports() const
{
    QList<SerialDeviceInfo> result;
    const QString classDir = path(QStringLiteral("sys/class/tty"));
    const QStringList names = QDir(classDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names) {
        const QString ttyDir = classDir + u'/' + name;
        const QFileInfo device(ttyDir + QStringLiteral("/device"));
        SerialDeviceInfo info;
        info.port = QStringLiteral("/dev/") + name;
        // Decided before the device check below, so an rfcomm port is listed even without a device
        // entry.
        if (name.startsWith(QStringLiteral("rfcomm"))) {
            info.kind = QStringLiteral("BT");
            info.friendly = QStringLiteral("Bluetooth serial port");
            info.btName = pairedDeviceName(readLine(ttyDir + QStringLiteral("/address")));
            result.append(info);
            continue;
        }
        if (!device.exists())
            continue;   // consoles and other virtual terminals
        // A missing type file reads as empty, not "0", so such a port stays in the list.
        if (name.startsWith(QStringLiteral("ttyS")) && readLine(ttyDir + QStringLiteral("/type")) == u'0')
            continue;   // a legacy port without a UART behind it
        // Links are resolved first, so that going up follows the real device tree and not the
        // class directory.
        const QString devicePath = device.canonicalFilePath();
        info.friendly = usbDescription(devicePath);
        if (!info.friendly.isEmpty()) {
            info.kind = QStringLiteral("USB");
        } else {
            info.kind = QStringLiteral("SER");
            info.friendly = QStringLiteral("Serial port");
        }
        result.append(info);
    }
    return result;
}

QString SysfsPortSource::usbDescription(const QString &devicePath) const
{
    // Walk up from the tty's device to the USB device that carries the
    // vendor id and its strings.
    const QString sysRoot = QFileInfo(path(QStringLiteral("sys"))).canonicalFilePath();
    // Both paths are canonical, so the prefix test holds even when the root is reached through a
    // link; the walk ends at sys itself.
    for (QDir dir(devicePath); !dir.path().isEmpty() && dir.path().startsWith(sysRoot) && dir.path() != sysRoot;) {
        if (QFile::exists(dir.filePath(QStringLiteral("idVendor")))) {
            const QString manufacturer = readLine(dir.filePath(QStringLiteral("manufacturer")));
            const QString product = readLine(dir.filePath(QStringLiteral("product")));
            if (product.isEmpty())
                return manufacturer.isEmpty() ? QStringLiteral("USB serial port") : manufacturer;
            // "Acme" with "Acme Modem" gives "Acme Modem", not "Acme Acme Modem".
            if (manufacturer.isEmpty() || product.startsWith(manufacturer))
                return product;
            return manufacturer + u' ' + product;
        }
        if (!dir.cdUp())
            break;
    }
    return {};
}

QString SysfsPortSource::pairedDeviceName(const QString &address) const
{
    if (address.isEmpty() || address == QStringLiteral("00:00:00:00:00:00"))
        return {};
    const QString store = path(QStringLiteral("var/lib/bluetooth"));
    for (const QString &adapter : QDir(store).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // BlueZ names these directories with upper-case addresses.
        QFile info(QStringLiteral("%1/%2/%3/info").arg(store, adapter, address.toUpper()));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        bool general = false;
        while (!info.atEnd()) {
            const QString line = QString::fromUtf8(info.readLine()).trimmed();
            // Only a Name= inside [General] counts; "Name=Modem" gives "Modem".
            if (line.startsWith(u'['))
                general = line == QStringLiteral("[General]");
            else if (general && line.startsWith(QStringLiteral("Name=")))
                return line.mid(5);
        }
    }
    return {};
}

} // namespace z7
