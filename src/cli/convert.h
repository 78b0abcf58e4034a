#pragma once

#include "cli/console.h"
#include "cli/exitcode.h"
#include "cli/options.h"

namespace z7::cli {

// "convert IN OUT": rows from a set file, JSON or CSV into another of them,
// by the names' extensions. The model comes from --model, else from IN (a
// set file's extension, JSON's "model"), else from OUT's extension; a model
// that contradicts a file's is refused.
ExitCode convertRows(const CommandLine &line, quint64 setSeed, Console &console);

} // namespace z7::cli
