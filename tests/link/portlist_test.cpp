/*
 * Checks how serial ports become the text entries of a list, how an entry gives back its port, and
 * how SysfsPortSource finds ports in a sysfs tree. The text functions get literals or a FixedPorts
 * source. The sysfs tests build a temporary tree with FakeSysfs and hand its root to the source;
 * running the result through comPortEntries covers the search, the order and the texts together.
 */
#include "link/portlist.h"
#include "link/sysfsports.h"
#include "support/fixedports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace z7 {
namespace {

using test::FixedPorts;

// Plain text order would give COM10, COM100, COM3. The keys 003, 010 and 100 put them in order of
// their numbers.
TEST(PortList, ComPortsSortInNumericOrder)
{
    const FixedPorts source({{QStringLiteral("COM10"), QStringLiteral("SER"), {}, {}},
                             {QStringLiteral("COM3"), QStringLiteral("SER"), {}, {}},
                             {QStringLiteral("COM100"), QStringLiteral("SER"), {}, {}}});
    EXPECT_EQ(comPortEntries(source), (QStringList{QStringLiteral("COM3 / "), QStringLiteral("COM10 / "),
                                                   QStringLiteral("COM100 / ")}));
}

TEST(PortList, SortKeysPadTheNumberToThreeDigits)
{
    // A leading COM is dropped in either case and the digits at the end are padded, so COM5 gives
    // 005. Longer numbers are not cut, and a name without digits at its end gets no padding.
    EXPECT_EQ(portSortKey(QStringLiteral("COM5")), QStringLiteral("005"));
    EXPECT_EQ(portSortKey(QStringLiteral("com12")), QStringLiteral("012"));
    EXPECT_EQ(portSortKey(QStringLiteral("COM1234")), QStringLiteral("1234"));
    EXPECT_EQ(portSortKey(QStringLiteral("COMX")), QStringLiteral("X"));
    EXPECT_EQ(portSortKey(QStringLiteral("/dev/ttyUSB2")), QStringLiteral("/dev/ttyUSB002"));
    EXPECT_EQ(portSortKey(QStringLiteral("LPT")), QStringLiteral("LPT"));
}

TEST(PortList, EntryTextsShowKindAndDisplayName)
{
    // The Bluetooth name is empty by default, so only the case that has one passes it.
    auto entry = [](const char *port, const char *kind, const char *friendly, const char *bt = "") {
        return comPortEntryText({{}, QLatin1String(port), QLatin1String(kind), QLatin1String(friendly), QLatin1String(bt)});
    };
    // The "(COM5)" at the end of the friendly name is cut, since the entry already opens with the
    // port. USB and BT are shown as a prefix, SER is not, and a Bluetooth name replaces the
    // friendly name.
    EXPECT_EQ(entry("COM5", "USB", "USB Serial Port (COM5)"), QStringLiteral("COM5 / USB> USB Serial Port"));
    EXPECT_EQ(entry("COM1", "SER", "Communications Port (COM1)"), QStringLiteral("COM1 / Communications Port"));
    EXPECT_EQ(entry("COM7", "BT", "Standard Serial over Bluetooth link (COM7)", "KR-330 1234"),
              QStringLiteral("COM7 / BT> KR-330 1234"));
    EXPECT_EQ(entry("COM3", "SER", ""), QStringLiteral("COM3 / "));
    EXPECT_EQ(entry("/dev/ttyUSB0", "USB", "FT232R USB UART"), QStringLiteral("/dev/ttyUSB0 / USB> FT232R USB UART"));
}

TEST(PortList, EntriesGiveBackTheirPort)
{
    // A number is found only when the entry starts with COM and digits followed by " / ";
    // everything else here gives -1.
    EXPECT_EQ(comPortNumberOfEntry(QStringLiteral("COM5 / USB> USB Serial Port")), 5);
    EXPECT_EQ(comPortNumberOfEntry(QStringLiteral("COM5 USB")), -1);
    EXPECT_EQ(comPortNumberOfEntry(QStringLiteral("LPT1 / Printer")), -1);
    EXPECT_EQ(comPortNumberOfEntry(QStringLiteral("/dev/ttyS0 / Serial port")), -1);
    // The separator is " / " with its spaces, so the slashes inside a device path do not end the
    // name.
    EXPECT_EQ(comPortNameOfEntry(QStringLiteral("/dev/ttyUSB0 / USB> FT232R USB UART")), QStringLiteral("/dev/ttyUSB0"));

    const QStringList entries{QStringLiteral("COM3 / "), QStringLiteral("/dev/ttyS1 / Serial port")};
    EXPECT_EQ(indexOfComPortNumber(entries, 3), 0);
    EXPECT_EQ(indexOfComPortNumber(entries, 7), -1);
    EXPECT_EQ(indexOfComPortName(entries, QStringLiteral("/dev/ttyS1")), 1);
    // An empty name must match nothing; as a mere prefix it would match the first entry.
    EXPECT_EQ(indexOfComPortName(entries, QString()), -1);
}

// A small sysfs tree: class/tty entries linking to their devices.
class FakeSysfs
{
public:
    FakeSysfs() { QDir(root.path()).mkpath(QStringLiteral("sys/class/tty")); }

    // Creates the missing parent directories first, so a test can name a deep path directly.
    void file(const QString &relative, const QByteArray &content)
    {
        const QString name = root.filePath(relative);
        QDir().mkpath(QFileInfo(name).path());
        QFile out(name);
        out.open(QIODevice::WriteOnly);
        out.write(content);
    }
    // Without a devicePath the entry gets no device link, as for a console. The target directory
    // is made before the link so that the link can be resolved.
    void tty(const QString &name, const QString &devicePath = QString())
    {
        QDir(root.path()).mkpath(QStringLiteral("sys/class/tty/") + name);
        if (!devicePath.isEmpty()) {
            QDir(root.path()).mkpath(QStringLiteral("sys/devices/") + devicePath);
            QFile::link(root.filePath(QStringLiteral("sys/devices/") + devicePath),
                        root.filePath(QStringLiteral("sys/class/tty/%1/device").arg(name)));
        }
    }
    void usbDevice(const QString &usbPath, const QByteArray &manufacturer, const QByteArray &product)
    {
        // The idVendor file is what sets this directory apart as the USB device among the
        // directories above a port. The values end in a newline, as sysfs attributes do, which the
        // source has to strip.
        file(QStringLiteral("sys/devices/%1/idVendor").arg(usbPath), "0403\n");
        if (!manufacturer.isEmpty())
            file(QStringLiteral("sys/devices/%1/manufacturer").arg(usbPath), manufacturer + '\n');
        file(QStringLiteral("sys/devices/%1/product").arg(usbPath), product + '\n');
    }

    // The tree is deleted with this object, so it has to outlive the use of any source that reads
    // it.
    QTemporaryDir root;
};

TEST(SysfsPorts, ListsRealSerialPortsWithKindsAndNames)
{
    FakeSysfs sys;
    sys.tty(QStringLiteral("tty0"));                                    // a console: no device
    sys.tty(QStringLiteral("ttyS0"), QStringLiteral("pnp0/00:01"));
    sys.file(QStringLiteral("sys/class/tty/ttyS0/type"), "4\n");
    sys.tty(QStringLiteral("ttyS1"), QStringLiteral("platform/serial8250"));
    sys.file(QStringLiteral("sys/class/tty/ttyS1/type"), "0\n");          // no UART behind it
    sys.tty(QStringLiteral("ttyS10"), QStringLiteral("pnp0/00:02"));
    sys.file(QStringLiteral("sys/class/tty/ttyS10/type"), "4\n");
    sys.usbDevice(QStringLiteral("pci0/usb1/1-2"), "FTDI", "FT232R USB UART");
    // This port's device lies two levels below the USB device and the ttyACM0 one only one level,
    // so the names must be found by climbing, not at a fixed depth.
    sys.tty(QStringLiteral("ttyUSB0"), QStringLiteral("pci0/usb1/1-2/1-2:1.0/ttyUSB0"));
    // The product text already opens with the manufacturer, and the entry shows it once.
    sys.usbDevice(QStringLiteral("pci0/usb1/1-3"), "Norvik", "Norvik KR-330");
    sys.tty(QStringLiteral("ttyACM0"), QStringLiteral("pci0/usb1/1-3/1-3:1.0"));
    // Has no device link either, yet it is listed, unlike tty0.
    sys.tty(QStringLiteral("rfcomm0"));
    sys.file(QStringLiteral("sys/class/tty/rfcomm0/address"), "11:22:33:44:55:66\n");
    // The path holds the adapter's address and then the device's. Only the Name under [General]
    // counts; the one under [LinkKey] is a decoy.
    sys.file(QStringLiteral("var/lib/bluetooth/AA:BB:CC:DD:EE:FF/11:22:33:44:55:66/info"),
             "[LinkKey]\nName=wrong\n[General]\nName=KR-330 BT\nClass=0x1f00\n");
    sys.tty(QStringLiteral("rfcomm1"));
    // No info file exists for this address, so the entry falls back to a general text.
    sys.file(QStringLiteral("sys/class/tty/rfcomm1/address"), "00:00:00:00:00:00\n");

    const SysfsPortSource source(sys.root.path());
    EXPECT_EQ(comPortEntries(source), (QStringList{
                                          QStringLiteral("/dev/rfcomm0 / BT> KR-330 BT"),
                                          QStringLiteral("/dev/rfcomm1 / BT> Bluetooth serial port"),
                                          QStringLiteral("/dev/ttyACM0 / USB> Norvik KR-330"),
                                          QStringLiteral("/dev/ttyS0 / Serial port"),
                                          QStringLiteral("/dev/ttyS10 / Serial port"),
                                          QStringLiteral("/dev/ttyUSB0 / USB> FTDI FT232R USB UART"),
                                      }));
}

TEST(SysfsPorts, NoTtyClassGivesAnEmptyList)
{
    // The directory lacks even sys/class/tty, and the source answers with an empty list.
    QTemporaryDir empty;
    EXPECT_TRUE(SysfsPortSource(empty.path()).ports().isEmpty());
}

} // namespace
} // namespace z7
