// The state file of a batch run: one line per input saying whether it is done (with its counts
// and folder), failed (with the reason) or started. It is rewritten whole and moved into place
// after every change, so a run killed at any moment leaves the last complete version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brackwater {

struct FileIdentity {
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Size and modification time of the file at `path`; nullopt when it cannot be read.
std::optional<FileIdentity> IdentityOf(const std::string& path);

struct ItemCounts {
  std::uint64_t mails = 0;
  std::uint64_t contacts = 0;
  std::uint64_t events = 0;
  std::uint64_t skipped = 0;  // in journal, task and sticky-note folders that --skip-tasks leaves
  std::uint64_t lost = 0;     // announced by the store and not written
  std::uint64_t tasks = 0;
  std::uint64_t journal = 0;
  std::uint64_t notes = 0;
  ItemCounts& operator+=(const ItemCounts& other);
  std::uint64_t Written() const { return mails + contacts + events + tasks + journal + notes; }
};

enum class InputState { kStarted, kDone, kFailed };

struct StateEntry {
  std::string path;  // absolute
  FileIdentity file;
  InputState state = InputState::kStarted;
  ItemCounts counts;     // done; and started while its folder is being moved into place
  std::string folder;    // done: its folder inside the output folder; started: the one it is moved to
  std::string node;      // started: "device:inode" of the folder being moved, which a rename keeps
  std::string reason;    // failed
};

// Backslash escapes for backslash, tab, line ends and the other control characters, so that
// any path stays on its line and in its field.
std::string EscapeStateField(std::string_view text);
std::optional<std::string> UnescapeStateField(std::string_view text);

std::string FormatStateLine(const StateEntry& entry);
std::optional<StateEntry> ParseStateLine(std::string_view line);

class ResumeState {
 public:
  // An empty state when the file does not exist; nullopt with `error` set when it cannot be
  // read or holds a line that is not ours.
  static std::optional<ResumeState> Load(const std::string& path, std::string& error);

  const StateEntry* Find(const std::string& absolutePath) const;
  // Replaces the entry of the same path, or adds it at the end.
  void Set(StateEntry entry);
  // Writes the whole state to a temporary file, syncs it and renames it over the state file.
  bool Save(std::string& error) const;

  const std::vector<StateEntry>& Entries() const { return _entries; }

 private:
  std::string _path;
  std::vector<StateEntry> _entries;
};

// Writes `text` to `path` so that a reader sees either the old file or the whole new one, and
// the new one survives a crash once this returns true.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace brackwater
