#pragma once

#include "modemcmd/modemdata.h"
#include "modemcmd/modemjob.h"

namespace z7 {

class CommandListEngine;

// What a job of batches works with: the way to the modem (the link, the
// modem's record, the gate, the dialogs and the event log all come with it)
// and the command-list engine.
struct ModemServices
{
    ModemServices(JobEntry &entry, CommandListEngine &commandEngine)
        : jobs(entry)
        , engine(commandEngine)
        , link(entry.link())
        , record(entry.record())
        , dialogs(entry.dialogs())
        , eventLog(entry.eventLog())
    {
    }

    JobEntry &jobs;
    CommandListEngine &engine;
    ModemLink &link;
    TModemData &record;
    Dialogs &dialogs;
    EventLog &eventLog;
};

} // namespace z7
