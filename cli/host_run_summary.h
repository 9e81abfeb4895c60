// The closing lines of an export on standard error: what was skipped, and what went where.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/host_resume_state.h"
#include "mapi/mapi_folder.h"

namespace brackwater {

std::string Plural(std::uint64_t count, const char* one, const char* many);

class RunDisplay;

// Folders of tasks, journal entries and sticky notes, which --skip-tasks leaves in the store.
bool IsPimFolder(const Morwick::MAPIFolder& folder);

// The items a display saw written, by kind.
ItemCounts CountsOf(const RunDisplay& display);

// Items of journal, task and note folders that stay where they are (with --skip-tasks).
struct SkippedItems {
  std::uint64_t items = 0;
  std::uint64_t folders = 0;
  SkippedItems& operator+=(const SkippedItems& other) {
    items += other.items;
    folders += other.folders;
    return *this;
  }
};

SkippedItems CountSkipped(const std::vector<Morwick::MAPIFolder*>& folders, bool skipTasks);

// Says nothing when nothing was skipped.
void PrintSkipped(const SkippedItems& skipped, std::ostream& err);

// Mails, contacts and events always; tasks, journal entries and notes when there are any, so
// that a run of mail, contacts and events reads as it did.
void PrintSummary(const ItemCounts& counts, std::size_t inputs, const std::u16string& outputFolder,
                  std::chrono::steady_clock::duration taken, std::ostream& err);

}  // namespace brackwater
