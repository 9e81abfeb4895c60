// The command-line options of batch runs: --jobs, --resume, --summary-json and --shard.
#pragma once

#include <ostream>

#include "cli/host_options.h"

namespace CLI {
class App;
}

namespace brackwater {

void AddBatchOptions(CLI::App& exportCommand, HostOptions& options);

// False after saying why the batch options do not go with the rest of the line.
bool CheckBatchOptions(const HostOptions& options, std::ostream& err);

// The worker processes the run asks for: --jobs, else the processors this process may use.
std::uint32_t RequestedJobs(const HostOptions& options);

// True when the inputs go to worker processes; false keeps everything in this process.
bool UsesWorkers(const HostOptions& options);

}  // namespace brackwater
