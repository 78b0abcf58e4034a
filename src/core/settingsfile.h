#pragma once

#include <QString>

#include <optional>

namespace z7 {

// The values kept in settings.ini between runs. A key that is missing (or
// whose value is not an integer where one is expected, or a LanPort that is
// no TCP port) stays empty.
struct AppSettings
{
    std::optional<int> mainLeft;        // [PRG] MainLeft
    std::optional<int> mainTop;         // [PRG] MainTop
    std::optional<int> comLan;          // [MDM] ComLan: 0 serial, 1 network
    std::optional<int> comPort;         // [MDM] ComPort: n of COMn, -1 for none
    std::optional<QString> lanHost;     // [MDM] LanHost
    std::optional<int> lanPort;         // [MDM] LanPort: a TCP port, 1..65535
    std::optional<QString> comDevice;   // [MDM] ComDevice: the serial device path
    std::optional<quint32> idMask;      // [MDM] IdMask: identification mask, hexadecimal
    std::optional<quint64> setSeed;     // [MDM] SetSeed: key of the parameter set files, hexadecimal
    std::optional<QString> netDetectTo; // [MDM] NetDetectTo: where the network discovery request goes
    std::optional<QString> firmwareServer; // [MDM] FirmwareServer: base address of the firmware web server
    std::optional<int> trace;           // [MDM] Trace: 0 writes no conversation traces
    std::optional<int> backup;          // [MDM] Backup: 0 makes no backup before a write or firmware update
};

// The modem's factory network host name, used until the user types another.
inline const QString factoryLanHost = QStringLiteral("z7korvel");

// Whether a switch such as Trace or Backup is on: only 0 turns it off.
inline bool switchedOn(const std::optional<int> &value)
{
    return value.value_or(1) != 0;
}

// Reads the file; a missing or unreadable file gives empty settings.
AppSettings loadSettings(const QString &fileName);

// Writes both sections and their keys in a fixed order. Throws FileError.
void saveSettings(const QString &fileName, const AppSettings &settings);

} // namespace z7
