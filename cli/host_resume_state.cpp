#include "cli/host_resume_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace brackwater {
namespace {

constexpr std::string_view kHeader = "brackwater-state 1";

constexpr std::string_view kStateWords[] = {"started", "done", "failed"};
static_assert(std::size(kStateWords) == static_cast<std::size_t>(InputState::kFailed) + 1);

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendCounts(std::string& line, const ItemCounts& counts) {
  for (const std::uint64_t n : {counts.mails, counts.contacts, counts.events, counts.skipped, counts.lost, counts.tasks,
                               counts.journal, counts.notes})
    line += '\t' + std::to_string(n);
}

bool ParseCounts(const std::vector<std::string_view>& fields, std::size_t first, ItemCounts& counts) {
  std::uint64_t* const targets[] = {&counts.mails, &counts.contacts, &counts.events, &counts.skipped,
                                        &counts.lost,  &counts.tasks,    &counts.journal, &counts.notes};
  for (std::size_t i = 0; i < std::size(targets); ++i)
    if (!ParseNumber(fields[first + i], *targets[i])) return false;
  return true;
}

bool SyncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

bool WriteWhole(int fd, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

ItemCounts& ItemCounts::operator+=(const ItemCounts& other) {
  mails += other.mails;
  contacts += other.contacts;
  events += other.events;
  tasks += other.tasks;
  journal += other.journal;
  notes += other.notes;
  skipped += other.skipped;
  lost += other.lost;
  return *this;
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_size),
                      static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::string EscapeStateField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (byte < 0x20 || byte == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> UnescapeStateField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      if (static_cast<unsigned char>(text[i]) < 0x20) return std::nullopt;
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 'x': {
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexDigit(text[i + 1]);
        const int low = HexDigit(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: return std::nullopt;
    }
  }
  return out;
}

std::string FormatStateLine(const StateEntry& entry) {
  std::string line = EscapeStateField(entry.path) + '\t' + std::to_string(entry.file.size) + '\t' +
                     std::to_string(entry.file.modifiedNs) + '\t' +
                     std::string(kStateWords[static_cast<std::size_t>(entry.state)]);
  switch (entry.state) {
    case InputState::kDone:
      line += '\t' + EscapeStateField(entry.folder);
      AppendCounts(line, entry.counts);
      break;
    case InputState::kFailed: line += '\t' + EscapeStateField(entry.reason); break;
    case InputState::kStarted:
      if (entry.node.empty()) break;
      line += '\t' + EscapeStateField(entry.folder) + '\t' + entry.node;
      AppendCounts(line, entry.counts);
      break;
  }
  return line;
}

std::optional<StateEntry> ParseStateLine(std::string_view line) {
  const std::vector<std::string_view> fields = SplitTabs(line);
  if (fields.size() < 4) return std::nullopt;
  StateEntry entry;
  std::optional<std::string> path = UnescapeStateField(fields[0]);
  if (!path || path->empty() || !ParseNumber(fields[1], entry.file.size) || !ParseNumber(fields[2], entry.file.modifiedNs))
    return std::nullopt;
  entry.path = std::move(*path);
  std::size_t word = 0;
  while (word < std::size(kStateWords) && kStateWords[word] != fields[3]) ++word;
  if (word == std::size(kStateWords)) return std::nullopt;
  entry.state = static_cast<InputState>(word);
  std::optional<std::string> text;
  switch (entry.state) {
    case InputState::kDone:
      if (fields.size() != 13 || !(text = UnescapeStateField(fields[4])) || !ParseCounts(fields, 5, entry.counts))
        return std::nullopt;
      entry.folder = std::move(*text);
      break;
    case InputState::kFailed:
      if (fields.size() != 5 || !(text = UnescapeStateField(fields[4]))) return std::nullopt;
      entry.reason = std::move(*text);
      break;
    case InputState::kStarted:
      if (fields.size() == 4) break;
      if (fields.size() != 14 || !(text = UnescapeStateField(fields[4])) || fields[5].empty() ||
          !ParseCounts(fields, 6, entry.counts))
        return std::nullopt;
      entry.folder = std::move(*text);
      entry.node = std::string(fields[5]);
      break;
  }
  return entry;
}

std::optional<ResumeState> ResumeState::Load(const std::string& path, std::string& error) {
  ResumeState state;
  state._path = path;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT || !std::filesystem::exists(path)) return state;
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::string line;
  std::size_t number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line != kHeader) {
        error = "not a brackwater state file";
        return std::nullopt;
      }
      continue;
    }
    std::optional<StateEntry> entry = ParseStateLine(line);
    if (!entry) {
      error = "line " + std::to_string(number) + " is not a state line";
      return std::nullopt;
    }
    state.Set(std::move(*entry));
  }
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return state;
}

const StateEntry* ResumeState::Find(const std::string& absolutePath) const {
  for (const StateEntry& entry : _entries)
    if (entry.path == absolutePath) return &entry;
  return nullptr;
}

void ResumeState::Set(StateEntry entry) {
  for (StateEntry& existing : _entries) {
    if (existing.path == entry.path) {
      existing = std::move(entry);
      return;
    }
  }
  _entries.push_back(std::move(entry));
}

bool ResumeState::Save(std::string& error) const {
  std::string text = std::string(kHeader) + '\n';
  for (const StateEntry& entry : _entries) text += FormatStateLine(entry) + '\n';
  return WriteFileAtomically(_path, text, error);
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  const bool written = WriteWhole(fd, text) && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ::close(fd);
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = std::strerror(written ? errno : savedErrno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (!SyncFolderOf(path)) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace brackwater
