#pragma once

namespace z7 {

class CommandListEngine;
class Dialogs;
class EventLog;
class ModemIdentifier;
class ModemLink;

// What an operation on the modem works with: the link (with the
// conversation it holds), the gate, the command-list engine, the dialogs and
// the event log.
struct ModemServices
{
    ModemLink &link;
    ModemIdentifier &identifier;
    CommandListEngine &engine;
    Dialogs &dialogs;
    EventLog &eventLog;
};

} // namespace z7
