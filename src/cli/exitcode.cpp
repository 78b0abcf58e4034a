/*
 * Gives each exit code its word and the whole list its help text; both repeat the enum by hand, so
 * a new code has to be added in each place.
 */
#include "cli/exitcode.h"

namespace z7::cli {

QString exitCodeWord(ExitCode code)
{
    switch (code) {
    case ExitCode::Done: return QStringLiteral("done");
    case ExitCode::Refused: return QStringLiteral("refused");
    case ExitCode::Usage: return QStringLiteral("usage");
    case ExitCode::Link: return QStringLiteral("link error");
    case ExitCode::TimeOut: return QStringLiteral("time-out");
    case ExitCode::File: return QStringLiteral("file error");
    // Leaves the switch for the return below it, which also answers a value outside the enum.
    // Without a default label, a compiler can warn about a code that has no case here.
    case ExitCode::Interrupted: break;
    }
    return QStringLiteral("interrupted");
}

QString exitCodeHelp()
{
    return QStringLiteral("Exit codes:\n"
                          "  0  done\n"
                          "  1  the modem refused or answered wrongly (diff: the settings differ)\n"
                          "  2  usage: a wrong command line, or a question that needs a flag (the message names it)\n"
                          "  3  link error: the link could not be opened, or it dropped\n"
                          "  4  time-out: the modem did not answer in time\n"
                          "  5  file error: a file could not be read or written\n"
                          "  6  busy or interrupted: another job held the modem, or Ctrl-C ended the command\n"
                          "     through its end path (the modem stays usable)\n");
}

} // namespace z7::cli
