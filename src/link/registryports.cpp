/*
 * Lists serial ports by reading the registry through a RegistryReader. ports() takes the port
 * names from the SERIALCOMM key and has findPortDevice() search the Enum tree for the device
 * behind each one. For a device with a Bluetooth id, the name is looked up first under BTHENUM and
 * then among the local services. The searches are recursive and build paths by appending a key
 * name and a backslash, so a path passed to them must end in a backslash.
 */
#include "link/registryports.h"

#include <algorithm>

namespace z7 {

namespace {
const QString serialCommKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
const QString enumKey = QStringLiteral("\\System\\CurrentControlSet\\Enum\\");
const QString bthEnumKey = QStringLiteral("\\System\\CurrentControlSet\\Enum\\BTHENUM\\");
const QString localServicesKey =
    QStringLiteral("\\System\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\LocalServices\\");

// A Bluetooth unique id: "{service id}#<twelve hex digits>_more".
QString btAddress(const QString &uniqueId)
{
    const qsizetype hash = uniqueId.indexOf(u'#');
    if (hash < 0)
        return {};
    // Without an underscore the length -1 makes mid() take the rest. For "x#AB_1" the hash is at 1
    // and the underscore at 4, so two characters from index 2 give "AB".
    const qsizetype underscore = uniqueId.indexOf(u'_', hash + 1);
    return uniqueId.mid(hash + 1, underscore < 0 ? -1 : underscore - hash - 1);
}

QString btServiceId(const QString &uniqueId)
{
    const qsizetype open = uniqueId.indexOf(u'{');
    // The search starts at the opening brace, so a closing brace before it is not taken. The
    // braces stay in the result because it is compared with whole key names.
    const qsizetype close = uniqueId.indexOf(u'}', open < 0 ? 0 : open);
    if (open < 0 || close < 0)
        return {};
    return uniqueId.mid(open, close - open + 1);
}

// The first six bytes of a stored device address, last byte first, as hex digits.
QString addressText(const QByteArray &data)
{
    // Stored bytes 55 44 33 22 11 00 become "001122334455", the digit order used in the unique id.
    // Shorter data gives a shorter text, which then does not equal a twelve-digit address.
    QByteArray reversed = data.left(6);
    std::reverse(reversed.begin(), reversed.end());
    return QString::fromLatin1(reversed.toHex().toUpper());
}
} // namespace

RegistryPortSource::RegistryPortSource(std::unique_ptr<RegistryReader> registry)
    : m_registry(std::move(registry))
{
}

bool RegistryPortSource::hasSubKeys(const QString &path) const
{
    return !m_registry->subKeyNames(path).isEmpty();
}

QList<SerialDeviceInfo> RegistryPortSource::ports() const
{
    QList<SerialDeviceInfo> result;
    if (!m_registry->keyExists(serialCommKey))
        return result;
    for (const QString &valueName : m_registry->valueNames(serialCommKey)) {
        SerialDeviceInfo info;
        info.port = m_registry->stringValue(serialCommKey, valueName);
        // A port without a matching device is still listed, with empty names and the kind SER.
        const DeviceNames names = findPortDevice(enumKey, info.port);
        info.friendly = names.friendly;
        info.btName = names.btName;
        const QString upper = names.friendly.toUpper();
        info.kind = QStringLiteral("SER");
        if (upper.contains(QStringLiteral("USB")))
            info.kind = QStringLiteral("USB");
        // Tested after USB so that a friendly name containing both words ends up as BT.
        if (upper.contains(QStringLiteral("BLUETOOTH")))
            info.kind = QStringLiteral("BT");
        result.append(info);
    }
    return result;
}

// Depth first down the Enum tree (enumerator, device, instance) to the
// instance whose "Device Parameters" name the port; never below a key that
// has "Device Parameters".
RegistryPortSource::DeviceNames RegistryPortSource::findPortDevice(const QString &path, const QString &port) const
{
    DeviceNames names;
    for (const QString &name : m_registry->subKeyNames(path)) {
        const QString sub = path + name + u'\\';
        names = {};
        const QString parameters = sub + QStringLiteral("Device Parameters");
        if (m_registry->keyExists(parameters)) {
            // Another port's device is skipped together with the keys below it.
            if (m_registry->stringValue(parameters, QStringLiteral("PortName")) != port)
                continue;
            const QString uniqueId = m_registry->stringValue(parameters, QStringLiteral("Bluetooth_UniqueID"));
            names.friendly = m_registry->stringValue(sub, QStringLiteral("FriendlyName"));
            if (!uniqueId.isEmpty()) {
                // The paired device's name is preferred; the local service's name is the fallback
                // when BTHENUM yields nothing.
                names.btName = findBthEnumName(bthEnumKey, uniqueId);
                if (names.btName.isEmpty())
                    names.btName = findLocalServiceName(localServicesKey, uniqueId);
            }
            return names;
        }
        if (hasSubKeys(sub)) {
            names = findPortDevice(sub, port);
            // Only a result with a friendly name ends the walk here; otherwise the next sibling
            // key is tried.
            if (!names.friendly.isEmpty())
                return names;
        }
    }
    return {};
}

QString RegistryPortSource::findBthEnumName(const QString &path, const QString &uniqueId) const
{
    const QString deviceKey = QStringLiteral("Dev_") + btAddress(uniqueId);
    if (deviceKey == QStringLiteral("Dev_000000000000"))
        return {};
    for (const QString &name : m_registry->subKeyNames(path)) {
        const QString sub = path + name + u'\\';
        // The device key holds one key per instance, and the first non-empty friendly name among
        // them is returned. If there is none, the loop goes on with the next sibling.
        if (name == deviceKey && m_registry->keyExists(sub)) {
            for (const QString &instance : m_registry->subKeyNames(sub)) {
                const QString friendly = m_registry->stringValue(sub + instance + u'\\', QStringLiteral("FriendlyName"));
                if (!friendly.isEmpty())
                    return friendly;
            }
        } else if (hasSubKeys(sub)) {
            const QString found = findBthEnumName(sub, uniqueId);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QString RegistryPortSource::findLocalServiceName(const QString &path, const QString &uniqueId) const
{
    const QString address = btAddress(uniqueId);
    if (address == QStringLiteral("000000000000"))
        return {};
    const QString serviceId = btServiceId(uniqueId);
    // Same walk as in findBthEnumName(), but the key is matched by service id, and an entry below
    // it must also be bound to the device's address.
    for (const QString &name : m_registry->subKeyNames(path)) {
        const QString sub = path + name + u'\\';
        if (name == serviceId && m_registry->keyExists(sub)) {
            for (const QString &entry : m_registry->subKeyNames(sub)) {
                const QString entryKey = sub + entry + u'\\';
                const QByteArray bound = m_registry->binaryValue(entryKey, QStringLiteral("AssocBdAddr"));
                // The empty check matters when the unique id has no address: both texts would then
                // be empty and compare equal. Case is ignored because addressText() gives
                // upper-case digits while the id is used as stored.
                if (bound.isEmpty() || addressText(bound).compare(address, Qt::CaseInsensitive) != 0)
                    continue;
                const QString service = m_registry->stringValue(entryKey, QStringLiteral("ServiceName"));
                if (!service.isEmpty())
                    return service;
            }
        } else if (hasSubKeys(sub)) {
            const QString found = findLocalServiceName(sub, uniqueId);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace z7
