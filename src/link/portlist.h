#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace z7 {

// One serial port as the system reports it.
struct SerialDeviceInfo
{
    QString port;        // device path, e.g. /dev/ttyUSB0 (or a COMn name)
    QString kind;        // "SER", "USB" or "BT"
    QString friendly;    // the device's own description, possibly empty
    QString btName;      // the paired Bluetooth device's name, possibly empty
};

// Where the serial ports come from: the operating system's device list.
class SerialPortSource
{
public:
    virtual ~SerialPortSource() = default;
    virtual QList<SerialDeviceInfo> ports() const = 0;
};

// The system's serial ports: sysfs on Linux, the registry on Windows.
std::unique_ptr<SerialPortSource> createSerialPortSource();

struct TPortRecord
{
    QString strSortKey;
    QString strPort;
    QString strKind;
    QString strFriendly;
    QString strBtName;
};

// The sort key: a COMn name or a device path ending in a number gets that
// number left-padded to three digits, so ports appear in numeric order.
QString portSortKey(const QString &port);

// Sorted port records: by sort key (case-insensitive), then the other fields.
QList<TPortRecord> buildComPortList(const SerialPortSource &source);

// "COM1 / Communications Port", "/dev/ttyUSB0 / USB> FT232R USB UART".
QString comPortEntryText(const TPortRecord &record);
QStringList comPortEntries(const SerialPortSource &source);

// The number n of an entry "COMn / ...", or -1.
int comPortNumberOfEntry(const QString &entry);
// The port name of an entry: the text before " / ".
QString comPortNameOfEntry(const QString &entry);

// Index of the entry for a port number or name, or -1.
int indexOfComPortNumber(const QStringList &entries, int number);
int indexOfComPortName(const QStringList &entries, const QString &port);

} // namespace z7
