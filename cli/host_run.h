// The whole of a brackwater run, from the command line to the exit status.
#pragma once

#include <ostream>

#include "cli/host_options.h"
#include "cli/host_run_hooks.h"

namespace brackwater {

// `out` takes what the user asked to see (lists, help); `err` takes progress, log and errors.
// `errIsTerminal` chooses the progress display.
int RunBrackwater(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal);

// One run in this process over all of `options.inputs`, changed by `hooks` for batch runs.
int RunOptions(const HostOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal,
               const RunHooks& hooks);

}  // namespace brackwater
