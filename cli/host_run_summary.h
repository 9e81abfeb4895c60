// The closing lines of an export on standard error: what was skipped, and what went where.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "mapi/mapi_folder.h"

namespace brackwater {

std::string Plural(std::uint64_t count, const char* one, const char* many);

// Items of journal, task and note folders, which stay where they are.
struct SkippedItems {
  std::uint64_t items = 0;
  std::uint64_t folders = 0;
  SkippedItems& operator+=(const SkippedItems& other) {
    items += other.items;
    folders += other.folders;
    return *this;
  }
};

SkippedItems CountSkipped(const std::vector<Morwick::MAPIFolder*>& folders);

// Says nothing when nothing was skipped.
void PrintSkipped(const SkippedItems& skipped, std::ostream& err);

void PrintSummary(std::uint64_t mails, std::uint64_t contacts, std::uint64_t events, std::size_t inputs,
                  const std::u16string& outputFolder, std::chrono::steady_clock::duration taken, std::ostream& err);

}  // namespace brackwater
