// The conversion report of a batch run: the workers' reports joined in input order, as the one
// report a single run over all inputs writes, with one closing block for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace brackwater {

struct WorkerReport {
  std::string text;
  // The closing block of the worst worker tells the run's end: 0 completed, 1 failed, 2 cancelled.
  int severity = 0;
};

// Each report's sections without its closing block, then the worst closing block with the run's
// total of items; a completed run's tells the items every input could not read. A run cancelled while every running worker still finished its file (the rest
// never started) ends as cancelled all the same: its report must not tell of success.
std::string JoinReports(const std::vector<WorkerReport>& reports, std::uint64_t itemsConverted,
                        bool runCancelled = false);

}  // namespace brackwater
