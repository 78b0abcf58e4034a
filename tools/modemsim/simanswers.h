#pragma once

#include <QByteArray>

namespace z7::sim {

class SimModem;
struct SimParameter;

// How the modem reports a setting: its name, a colon and the value in the
// modem's own words ("ADECoder Delay: 30 sec", "Listen: OFF", "MYcall: >N0CALL<").
QByteArray reportSetting(const SimModem &modem, const SimParameter &parameter);

// Takes a new value for a setting; answers the new report, or the error line
// ("*** BAD ARGUMENT: ...", "*** ERROR: ... is read only") and keeps the old value.
QByteArray changeSetting(SimModem &modem, const SimParameter &parameter, QByteArray value);

} // namespace z7::sim
