/*
 * Declares the batch flags on the export command, turns down layouts that clash with them, and
 * decides whether the inputs go to worker processes. Parsing fills HostOptions; the check and the
 * worker decision then read it, and both rest on whether the layout makes all inputs share files.
 * Without --jobs, the worker decision falls back on the processor count.
 */
#include "cli/host_batch_options.h"

#include <sched.h>

#include <CLI/CLI.hpp>

#include <string>
#include <thread>

#include "cli/host_shard.h"

namespace brackwater {
namespace {

// Inclusive upper bound for --jobs; the lower bound of 1 means a parsed value is never zero.
constexpr std::uint32_t kMaxJobs = 1024;

// Everything of these layouts goes into files that all inputs share; a worker per input would
// write into the same files at once.
bool SharesFilesBetweenInputs(const HostOptions& options) { return options.flat || options.entourage; }

}  // namespace

// The options are bound by reference, so `options` must outlive the parsing of the command line.
void AddBatchOptions(CLI::App& exportCommand, HostOptions& options) {
  exportCommand.add_option("-j,--jobs", options.jobs, "Use N processors: N files at a time, each in its own process, and the folders of one file on N threads (default: the processors this process may use; 1 exports one folder after another)")
      ->type_name("N")
      ->check(CLI::Range(std::uint32_t{1}, kMaxJobs));
  exportCommand.add_flag("--resume", options.resume, "Skip the files a previous run into DIR exported whole; redo the rest");
  exportCommand.add_option("--summary-json", options.summaryJson, "Write the counts and errors of every file to FILE as JSON")
      ->type_name("FILE");
  exportCommand.add_option_function<std::string>(
                   "--shard",
                   [&options](const std::string& text) {
                     std::string error;
                     const std::optional<Shard> shard = ParseShard(text, error);
                     // Thrown before either field is set, so a bad K/N leaves index and count as
                     // they were.
                     if (!shard) throw CLI::ValidationError("--shard", error);
                     options.shardIndex = shard->index;
                     options.shardCount = shard->count;
                   },
                   "Export only shard K of N of the files, split by their paths, for N runs sharing one list")
      ->type_name("K/N");
}

bool CheckBatchOptions(const HostOptions& options, std::ostream& err) {
  if (!SharesFilesBetweenInputs(options)) return true;
  const char* layout = options.entourage ? "--entourage" : "--flat";
  if (options.resume || options.summaryJson) {
    err << "brackwater: " << (options.resume ? "--resume" : "--summary-json") << " needs every file in its own folder; "
        << layout << " puts all files into the same ones\n";
    return false;
  }
  // Only a notice, the run goes on: it takes an explicit --jobs above 1, so the processor default
  // stays silent.
  if (options.jobs && *options.jobs > 1 && options.inputs.size() > 1 && !options.quiet)
    err << "brackwater: " << layout << " puts all files into the same files, so they are exported one after another\n";
  return true;
}

std::uint32_t RequestedJobs(const HostOptions& options) {
  if (options.jobs) return *options.jobs;
  // The processors this process may run on: a batch engine's CPU set, not the whole machine.
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<std::uint32_t>(CPU_COUNT(&set));
  // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
  return std::max(1u, std::thread::hardware_concurrency());
}

bool UsesWorkers(const HostOptions& options) {
  if (options.command != Command::kExport || SharesFilesBetweenInputs(options)) return false;
  // Either option forces workers, even for one input with --jobs 1.
  if (options.resume || options.summaryJson) return true;
  // One input with --jobs 8 gives min(8, 1) = 1, so no workers.
  return std::min<std::size_t>(RequestedJobs(options), options.inputs.size()) > 1;
}

}  // namespace brackwater
