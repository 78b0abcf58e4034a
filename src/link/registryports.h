#pragma once

#include "link/portlist.h"

#include <QByteArray>

#include <memory>

namespace z7 {

// Read-only access to the local machine's registry, as far as the port list
// needs it. Paths are below the local machine root, with backslashes; a
// leading or trailing backslash does not matter. A key that cannot be opened
// lists nothing, a missing value reads as empty.
class RegistryReader
{
public:
    virtual ~RegistryReader() = default;
    virtual bool keyExists(const QString &path) const = 0;
    virtual QStringList subKeyNames(const QString &path) const = 0;
    virtual QStringList valueNames(const QString &path) const = 0;
    virtual QString stringValue(const QString &path, const QString &name) const = 0;
    virtual QByteArray binaryValue(const QString &path, const QString &name) const = 0;
};

// The system's registry (Windows only).
std::unique_ptr<RegistryReader> createSystemRegistry();

// The serial ports a Windows system knows, from the registry:
//  - every port name of HARDWARE\DEVICEMAP\SERIALCOMM;
//  - its device's friendly name, found by walking the Enum tree down to the
//    device whose "Device Parameters" name the port;
//  - for a Bluetooth port, the paired device's name (BTHENUM) or, failing
//    that, the local service's name (BTHPORT's LocalServices);
//  - the kind: "BT" when the friendly name says Bluetooth, else "USB" when
//    it says USB, else "SER".
class RegistryPortSource : public SerialPortSource
{
public:
    explicit RegistryPortSource(std::unique_ptr<RegistryReader> registry);
    QList<SerialDeviceInfo> ports() const override;

private:
    struct DeviceNames
    {
        QString friendly;
        QString btName;
    };
    DeviceNames findPortDevice(const QString &path, const QString &port) const;
    QString findBthEnumName(const QString &path, const QString &uniqueId) const;
    QString findLocalServiceName(const QString &path, const QString &uniqueId) const;
    bool hasSubKeys(const QString &path) const;

    std::unique_ptr<RegistryReader> m_registry;
};

} // namespace z7
