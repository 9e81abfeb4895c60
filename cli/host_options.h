// What the command line asked for, before anything is opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brackwater {

enum class Command { kList, kExport };

struct HostOptions {
  Command command = Command::kExport;
  std::vector<std::string> inputs;
  std::string outputDir;
  std::string format = "mbox";
  bool entourage = false;
  bool flat = false;
  bool splitRead = false;
  std::int32_t maxMboxMb = 0;
  bool mergeContacts = false;
  bool mergeEvents = false;
  // Tasks, journal entries and sticky notes stay in the store, as before they were exported.
  bool skipTasks = false;
  bool utf16Vcards = false;
  bool utf8Vcards = false;
  std::string fallbackName = "Untitled";
  std::optional<std::string> reportPath;
  std::optional<std::string> logPath;
  std::optional<std::string> passwordFile;
  std::vector<std::string> folders;
  std::optional<std::uint32_t> codePage;
  bool quiet = false;
  // Batch runs: worker processes (absent: one per core), resuming, the machine-read summary and
  // this run's share of the inputs (0 of 0: all of them).
  std::optional<std::uint32_t> jobs;
  bool resume = false;
  std::optional<std::string> summaryJson;
  std::uint32_t shardIndex = 0;
  std::uint32_t shardCount = 0;
};

}  // namespace brackwater
