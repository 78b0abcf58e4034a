#pragma once

#include <QString>

namespace z7::cli {

// The exit codes of z7cli, the same for every command.
enum class ExitCode : int {
    Done = 0,          // the command did what it was asked
    Refused = 1,       // the modem refused or answered wrongly (diff: the settings differ)
    Usage = 2,         // the command line is wrong, or lacks the flag a question needs
    Link = 3,          // the link could not be opened or dropped
    TimeOut = 4,       // the modem did not answer in time
    File = 5,          // a file could not be read or written
    Interrupted = 6    // the modem was busy, or Ctrl-C (a signal) ended the command
};

inline int exitStatus(ExitCode code)
{
    return static_cast<int>(code);
}

// The higher code of the two: what a run of several commands ends with.
inline ExitCode worse(ExitCode a, ExitCode b)
{
    return exitStatus(a) >= exitStatus(b) ? a : b;
}

// "done", "refused", "usage", "link error", "time-out", "file error", "interrupted".
QString exitCodeWord(ExitCode code);

// The list of exit codes as --help shows it.
QString exitCodeHelp();

} // namespace z7::cli
