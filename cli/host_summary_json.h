// --summary-json: what a tool that drives many runs reads instead of the log. The schema is in
// the manual page, brackwater(1).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/host_resume_state.h"
#include "cli/host_shard.h"

namespace brackwater {

struct InputSummary {
  std::string path;  // as given on the command line
  // "done", "done before" (skipped by --resume), "failed" or "cancelled".
  std::string state;
  ItemCounts counts;
  std::vector<std::string> errors;
  std::optional<std::string> outputFolder;  // absolute
  double seconds = 0;
  double cpuSeconds = 0;
  std::uint64_t peakMemoryKiB = 0;
};

struct RunSummary {
  std::string outputFolder;  // absolute
  std::string result;        // "completed", "failed" or "cancelled"
  int exitStatus = 0;
  double seconds = 0;
  std::optional<Shard> shard;
  std::vector<InputSummary> inputs;
};

// A JSON string literal of UTF-8 text; ill-formed bytes become U+FFFD, as JSON text is UTF-8.
std::string JsonString(std::string_view text);

std::string SummaryJson(const RunSummary& summary);

}  // namespace brackwater
