#include "cli/host_run_summary.h"

#include <algorithm>
#include <cstdio>

#include "cli/host_display.h"
#include "cli/host_text.h"

namespace brackwater {

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

SkippedItems CountSkipped(const std::vector<Morwick::MAPIFolder*>& folders) {
  SkippedItems skipped;
  for (const Morwick::MAPIFolder* folder : folders) {
    if (KindOf(folder->DefaultItemType()) != ItemKind::kOther || folder->ContentCount <= 0) continue;
    ++skipped.folders;
    skipped.items += static_cast<std::uint64_t>(folder->ContentCount);
  }
  return skipped;
}

void PrintSkipped(const SkippedItems& skipped, std::ostream& err) {
  if (skipped.folders > 0)
    err << "brackwater: not exported: " << Plural(skipped.items, "item", "items") << " in "
        << Plural(skipped.folders, "journal, task or sticky-note folder", "journal, task or sticky-note folders") << '\n';
}

void PrintSummary(std::uint64_t mails, std::uint64_t contacts, std::uint64_t events, std::size_t inputs,
                  const std::u16string& outputFolder, std::chrono::steady_clock::duration taken, std::ostream& err) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(taken).count());
  err << "brackwater: exported " << Plural(mails, "mail", "mails") << ", " << Plural(contacts, "contact", "contacts")
      << ", " << Plural(events, "event", "events") << " from " << Plural(inputs, "file", "files") << " into "
      << Utf8FromUtf16(outputFolder) << " in " << seconds << '\n';
}

}  // namespace brackwater
