// A batch run: every input exported by a worker process of its own, up to --jobs at a time,
// with one progress display, one report, one summary and a state file that --resume reads.
#pragma once

#include <ostream>

#include "cli/host_options.h"

namespace brackwater {

// The exit status is the worst of the inputs': 130 when cancelled, 1 when any failed.
int RunJobs(const HostOptions& options, std::ostream& err, bool errIsTerminal);

}  // namespace brackwater
