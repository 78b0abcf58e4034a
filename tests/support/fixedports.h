#pragma once

#include "link/portlist.h"

namespace z7::test {

// A serial port list given by the test.
class FixedPorts : public SerialPortSource
{
public:
    explicit FixedPorts(QList<SerialDeviceInfo> ports = {})
        : m_ports(std::move(ports))
    {
    }
    QList<SerialDeviceInfo> ports() const override { return m_ports; }

private:
    QList<SerialDeviceInfo> m_ports;
};

} // namespace z7::test
