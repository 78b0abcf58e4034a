#pragma once

#include <QString>
#include <QtGlobal>

namespace z7 {

// How a firmware update ended. A command line maps it to its exit code:
// Done 0, Refused and Failed 1, LinkError 3, TimedOut 4, FileError 5, Stopped 6.
enum class UpdateOutcome : quint8 {
    None,        // no update has ended yet
    Done,        // every sector written and acknowledged
    Refused,     // the modem or its flash does not take this image; nothing was sent
    Failed,      // the modem answered wrongly or too much
    LinkError,   // the link closed (or never opened)
    TimedOut,    // an answer of the modem did not come in time
    FileError,   // the image file could not be used
    Stopped      // the operator (or the program closing) stopped it
};

// What the operator is shown when an update ends: on the page, in a box and
// in the event log. One of three results: done, stopped or failed.
struct UpdateResult
{
    enum class Kind : quint8 { None, Done, Stopped, Failed };

    UpdateOutcome outcome = UpdateOutcome::None;
    QString details;   // done: bytes, sectors, time, rate; otherwise why and where it ended
    QString meaning;   // what it means for the modem; empty when done
    qint64 bytesDone = 0;
    qint64 bytes = 0;
    qint64 sectorsDone = 0;   // sectors sent into the flash
    qint64 sectors = 0;

    static constexpr char incompleteFlash[] =
        "The modem's flash is incomplete. Do not switch the modem off; press \"update firmware\" again to "
        "repeat the update.";
    static constexpr char flashUnchanged[] = "Nothing was written into the modem's flash; its firmware is unchanged.";

    Kind kind() const;
    bool isDone() const { return outcome == UpdateOutcome::Done; }
    // "Firmware update done", "... stopped", "... failed".
    QString headline() const;
    // Headline, details and meaning, one to a line ("\n\r" between them in a box).
    QString text(const QString &lineBreak = QStringLiteral("\n")) const;
};

} // namespace z7
