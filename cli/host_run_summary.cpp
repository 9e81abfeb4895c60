#include "cli/host_run_summary.h"

#include <algorithm>
#include <cstdio>

#include "cli/host_display.h"
#include "cli/host_text.h"

namespace brackwater {

std::string Plural(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool IsPimFolder(const Morwick::MAPIFolder& folder) {
  const ItemKind kind = KindOf(folder.DefaultItemType());
  return kind == ItemKind::kTask || kind == ItemKind::kJournal || kind == ItemKind::kNote;
}

ItemCounts CountsOf(const RunDisplay& display) {
  ItemCounts counts;
  counts.mails = display.ItemsOf(ItemKind::kMail);
  counts.contacts = display.ItemsOf(ItemKind::kContact);
  counts.events = display.ItemsOf(ItemKind::kEvent);
  counts.tasks = display.ItemsOf(ItemKind::kTask);
  counts.journal = display.ItemsOf(ItemKind::kJournal);
  counts.notes = display.ItemsOf(ItemKind::kNote);
  counts.lost = display.ItemsLost();
  return counts;
}

SkippedItems CountSkipped(const std::vector<Morwick::MAPIFolder*>& folders, bool skipTasks) {
  SkippedItems skipped;
  if (!skipTasks) return skipped;
  for (const Morwick::MAPIFolder* folder : folders) {
    if (!IsPimFolder(*folder) || folder->ContentCount <= 0) continue;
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

void PrintSummary(const ItemCounts& counts, std::size_t inputs, const std::u16string& outputFolder,
                  std::chrono::steady_clock::duration taken, std::ostream& err) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(taken).count());
  std::string others;
  const auto add = [&](std::uint64_t count, const char* one, const char* many) {
    if (count > 0) others += ", " + Plural(count, one, many);
  };
  add(counts.tasks, "task", "tasks");
  add(counts.journal, "journal entry", "journal entries");
  add(counts.notes, "note", "notes");
  err << "brackwater: exported " << Plural(counts.mails, "mail", "mails") << ", "
      << Plural(counts.contacts, "contact", "contacts") << ", " << Plural(counts.events, "event", "events") << others
      << " from " << Plural(inputs, "file", "files") << " into "
      << Utf8FromUtf16(outputFolder) << " in " << seconds;
  if (counts.lost > 0) err << "; " << Plural(counts.lost, "item", "items") << " could not be read (the log names their folders)";
  err << '\n';
}

}  // namespace brackwater
