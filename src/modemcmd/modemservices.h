#pragma once

namespace z7 {

class BusyLock;
class CommandListEngine;
class Dialogs;
class EventLog;
class ModemIdentifier;
class ModemLink;

// What an operation on the modem works with: the link, the gate, the
// command-list engine, the busy lock, the dialogs and the event log.
struct ModemServices
{
    ModemLink &link;
    ModemIdentifier &identifier;
    CommandListEngine &engine;
    BusyLock &busyLock;
    Dialogs &dialogs;
    EventLog &eventLog;
};

} // namespace z7
