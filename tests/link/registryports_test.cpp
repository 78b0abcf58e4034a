/*
 * Feeds RegistryPortSource a registry held in memory and checks the port entries that come out.
 * The values of SERIALCOMM decide which ports exist; the devices below Enum, the Dev_ keys of
 * BTHENUM and the local Bluetooth services only add a kind and a name. FakeRegistry answers the
 * reader interface from a map of keys, and addDevice writes the keys of one device. A test fills
 * the registry first and then moves it into the source, which owns it from there on.
 */
#include "link/registryports.h"

#include <QMap>

#include <gtest/gtest.h>

namespace z7 {
namespace {

// A registry given by the test: keys in the order they were added, each
// with its values.
class FakeRegistry : public RegistryReader
{
public:
    // Adds the key and every key above it.
    FakeRegistry &key(const QString &path)
    {
        QString above;
        // Builds the path part by part: A\B\C adds A, then A\B, then A\B\C. Keys that exist are
        // skipped, so they keep their values and their first place in the order.
        for (const QString &part : normal(path).split(u'\\')) {
            const QString here = above.isEmpty() ? part : above + u'\\' + part;
            if (!m_keys.contains(here)) {
                m_keys.insert(here, {});
                m_order.append(here);
            }
            above = here;
        }
        return *this;
    }
    FakeRegistry &text(const QString &path, const QString &name, const QString &value)
    {
        // Adding the key first also adds its parents, without which subKeyNames() could not lead
        // down to it.
        key(path);
        // Text is stored as UTF-8 in the same map as binary values, and stringValue() decodes it
        // again.
        m_keys[normal(path)].insert(name, value.toUtf8());
        return *this;
    }
    FakeRegistry &binary(const QString &path, const QString &name, const QByteArray &value)
    {
        key(path);
        m_keys[normal(path)].insert(name, value);
        return *this;
    }

    bool keyExists(const QString &path) const override { return m_keys.contains(normal(path)); }
    QStringList subKeyNames(const QString &path) const override
    {
        // The backslash at the end keeps siblings apart: without it DEVICE\2 would also match
        // DEVICE\20. What follows the prefix may hold no further backslash, so only direct
        // children are returned, in the order they were added.
        const QString prefix = normal(path) + u'\\';
        QStringList names;
        for (const QString &key : m_order) {
            if (key.startsWith(prefix) && !key.mid(prefix.size()).contains(u'\\'))
                names.append(key.mid(prefix.size()));
        }
        return names;
    }
    // Value names come sorted, because QMap keeps its keys in order; an unknown key gives an empty
    // list.
    QStringList valueNames(const QString &path) const override { return m_keys.value(normal(path)).keys(); }
    QString stringValue(const QString &path, const QString &name) const override
    {
        // A missing key or value gives an empty string, not an error.
        return QString::fromUtf8(m_keys.value(normal(path)).value(name));
    }
    QByteArray binaryValue(const QString &path, const QString &name) const override
    {
        return m_keys.value(normal(path)).value(name);
    }

private:
    static QString normal(QString path)
    {
        while (path.startsWith(u'\\'))
            path.remove(0, 1);
        while (path.endsWith(u'\\'))
            path.chop(1);
        return path;
    }

    QMap<QString, QMap<QString, QByteArray>> m_keys;
    // Kept beside the map because QMap sorts its keys and would lose the order of adding.
    QStringList m_order;
};

const QString serialComm = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
const QString enumRoot = QStringLiteral("System\\CurrentControlSet\\Enum\\");
// Appears in three places that must agree: the BTHENUM instance path, the unique ID of a port and
// the key of the local services.
const QString sppService = QStringLiteral("{00001101-0000-1000-8000-00805f9b34fb}");

// A device instance below Enum that owns a port.
void addDevice(FakeRegistry &registry, const QString &instance, const QString &port, const QString &friendly,
               const QString &btUniqueId = {})
{
    // The friendly name sits on the instance itself, the port name one level down in "Device
    // Parameters". The Bluetooth ID is written only when one is given.
    const QString key = enumRoot + instance;
    registry.text(key, QStringLiteral("FriendlyName"), friendly);
    registry.text(key + QStringLiteral("\\Device Parameters"), QStringLiteral("PortName"), port);
    if (!btUniqueId.isEmpty())
        registry.text(key + QStringLiteral("\\Device Parameters"), QStringLiteral("Bluetooth_UniqueID"), btUniqueId);
}

TEST(RegistryPorts, EveryKindOfPortGetsItsEntryInPortOrder)
{
    auto registry = std::make_unique<FakeRegistry>();
    // The reference stays good for filling the registry while the unique_ptr holds it; after the
    // move below it is no longer used.
    FakeRegistry &r = *registry;
    // Deliberately out of order, so the sorted result cannot come from the order of adding. COM2
    // is left out, though a device for it is added further down.
    const QStringList ports{QStringLiteral("COM10"), QStringLiteral("COM5"),   QStringLiteral("COM1"),
                            QStringLiteral("COM7"),  QStringLiteral("COM8"),   QStringLiteral("COM9"),
                            QStringLiteral("COM3"),  QStringLiteral("COM100"), QStringLiteral("COM4")};
    // The port is the data of each value; the value's name is only a device path such as
    // \Device\Serial0.
    for (qsizetype i = 0; i < ports.size(); ++i)
        r.text(serialComm, QStringLiteral("\\Device\\Serial%1").arg(i), ports[i]);

    addDevice(r, QStringLiteral("ACPI\\PNP0501\\1"), QStringLiteral("COM1"), QStringLiteral("Communications Port (COM1)"));
    addDevice(r, QStringLiteral("FTDIBUS\\VID_0403+PID_6001+A1\\0000"), QStringLiteral("COM5"),
              QStringLiteral("USB Serial Port (COM5)"));
    // A USB adapter for Bluetooth: "BT" wins over "USB".
    addDevice(r, QStringLiteral("USB\\VID_0A12\\5&1"), QStringLiteral("COM10"), QStringLiteral("USB Bluetooth Serial (COM10)"));
    // The paired device's name comes from BTHENUM's Dev_ key.
    addDevice(r, QStringLiteral("BTHENUM\\") + sppService + QStringLiteral("_LOCALMFG&0002\\7&1&0&001122334455_C00000000"),
              QStringLiteral("COM7"), QStringLiteral("Standard Serial over Bluetooth link (COM7)"),
              sppService + QStringLiteral("#001122334455_C00000000"));
    // The first instance has an empty friendly name, so the search has to go on to the second one
    // to find the device's name.
    r.text(enumRoot + QStringLiteral("BTHENUM\\Dev_001122334455\\8&2"), QStringLiteral("FriendlyName"), QString());
    r.text(enumRoot + QStringLiteral("BTHENUM\\Dev_001122334455\\8&3"), QStringLiteral("FriendlyName"),
           QStringLiteral("KR-330 4711"));
    // An address of twelve zeros names no device: the friendly name is shown.
    addDevice(r, QStringLiteral("BTHENUM\\") + sppService + QStringLiteral("_LOCALMFG&0000\\7&2&0&000000000000_0"),
              QStringLiteral("COM8"), QStringLiteral("Standard Serial over Bluetooth link (COM8)"),
              sppService + QStringLiteral("#000000000000_00000000"));
    // An incoming port: the local service bound to the address names it.
    addDevice(r, QStringLiteral("BTHENUM\\") + sppService + QStringLiteral("_LOCALMFG&0000\\7&3&0&AABBCCDDEEFF_0"),
              QStringLiteral("COM9"), QStringLiteral("Standard Serial over Bluetooth link (COM9)"),
              sppService + QStringLiteral("#aabbccddeeff_00000000"));
    const QString services = QStringLiteral("System\\CurrentControlSet\\Services\\BTHPORT\\Parameters\\LocalServices\\")
                             + sppService;
    // Bound to a different address; its name would show up at COM9 if the address were not
    // compared.
    r.binary(services + QStringLiteral("\\0"), QStringLiteral("AssocBdAddr"), QByteArray::fromHex("010203040506"));
    r.text(services + QStringLiteral("\\0"), QStringLiteral("ServiceName"), QStringLiteral("Not this one"));
    // The address is stored with its last byte first and two more bytes behind it: FF EE DD CC BB
    // AA stands for AABBCCDDEEFF. The unique ID above writes it in lower case, so the comparison
    // must not depend on case.
    r.binary(services + QStringLiteral("\\1"), QStringLiteral("AssocBdAddr"), QByteArray::fromHex("ffeeddccbbaa0000"));
    r.text(services + QStringLiteral("\\1"), QStringLiteral("ServiceName"), QStringLiteral("Modem link"));
    // A port owned below a device that has "Device Parameters" is not looked for there.
    addDevice(r, QStringLiteral("MF\\DEVICE\\2"), QStringLiteral("COM2"), QStringLiteral("Dual port (COM2)"));
    // The parent key already has "Device Parameters", so the search does not go below it. COM4 is
    // still listed, because SERIALCOMM names it, but without a kind or a name.
    addDevice(r, QStringLiteral("MF\\DEVICE\\2\\Child"), QStringLiteral("COM4"), QStringLiteral("Hidden (COM4)"));
    // COM3 and COM100 have no device at all.

    const RegistryPortSource source(std::move(registry));
    // COM2 is missing although it has a device, since SERIALCOMM does not name it. COM7, COM8 and
    // COM9 share one wording of friendly name, yet only COM8 shows it, because the other two have
    // a better source.
    EXPECT_EQ(comPortEntries(source), (QStringList{
                                          QStringLiteral("COM1 / Communications Port"),
                                          QStringLiteral("COM3 / "),
                                          QStringLiteral("COM4 / "),
                                          QStringLiteral("COM5 / USB> USB Serial Port"),
                                          QStringLiteral("COM7 / BT> KR-330 4711"),
                                          QStringLiteral("COM8 / BT> Standard Serial over Bluetooth link"),
                                          QStringLiteral("COM9 / BT> Modem link"),
                                          QStringLiteral("COM10 / BT> USB Bluetooth Serial"),
                                          QStringLiteral("COM100 / "),
                                      }));
}

TEST(RegistryPorts, NoSerialCommKeyMeansNoPorts)
{
    auto registry = std::make_unique<FakeRegistry>();
    // A complete device is present, so the empty list shows that devices alone do not make a port.
    addDevice(*registry, QStringLiteral("ACPI\\PNP0501\\1"), QStringLiteral("COM1"), QStringLiteral("Communications Port (COM1)"));
    EXPECT_TRUE(RegistryPortSource(std::move(registry)).ports().isEmpty());
}

} // namespace
} // namespace z7
