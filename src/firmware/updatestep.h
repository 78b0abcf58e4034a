#pragma once

#include "firmware/updateresult.h"

#include <QString>

namespace z7 {

// What a part of the firmware update (the date questions, the transfer)
// tells the update after its action: what comes next, and with an abort
// how the update ends and why.
struct UpdateStep
{
    enum class Next {
        Stay,            // the part goes on where it is
        AskAboutDates,   // the date questions come
        StartLoader,     // the loader is started (again) with the update command
        StartTransfer,   // the sector count goes out
        AwaitAck,        // the count or a sector is out: its ACK is awaited
        End,             // every sector was acknowledged
        Abort            // the loader is told with NAK, then the update ends
    };

    Next next = Next::Stay;
    UpdateOutcome outcome = UpdateOutcome::None;   // with Abort
    QString reason;                                // with Abort

    static UpdateStep to(Next next) { return {next, UpdateOutcome::None, QString()}; }
    static UpdateStep abort(UpdateOutcome outcome, const QString &reason) { return {Next::Abort, outcome, reason}; }
};

} // namespace z7
