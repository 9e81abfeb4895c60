// Support for tests of batch runs: input lists of many copies of the sample stores, and output
// trees compared file by file with what differs between any two runs taken out.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace brackwater::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline std::string DecodeBase64(std::string_view text) {
  static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t value = kDigits.find(c);
    if (value == std::string_view::npos) continue;
    bits = (bits << 6) | static_cast<unsigned>(value);
    if ((count += 6) >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  return out;
}

// Folded lines joined and base64 encoded words decoded, so that a text reads the same however
// its length made the writer fold or split it. Plain scans: the trees are megabytes.
inline std::string Unfolded(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t lineEnd = text.compare(i, 2, "\r\n") == 0 ? 2 : text[i] == '\n' ? 1 : 0;
    if (lineEnd > 0 && i + lineEnd < text.size() && (text[i + lineEnd] == ' ' || text[i + lineEnd] == '\t')) {
      i += lineEnd;
      continue;
    }
    joined += text[i];
  }
  std::string out;
  out.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size();) {
    const std::size_t charsetEnd = joined.compare(i, 2, "=?") == 0 ? joined.find('?', i + 2) : std::string::npos;
    const bool base64 = charsetEnd != std::string::npos && charsetEnd + 2 < joined.size() &&
                        (joined[charsetEnd + 1] == 'B' || joined[charsetEnd + 1] == 'b') && joined[charsetEnd + 2] == '?';
    const std::size_t wordEnd = base64 ? joined.find("?=", charsetEnd + 3) : std::string::npos;
    if (wordEnd == std::string::npos || joined.find_first_of(" \r\n", i) < wordEnd) {
      out += joined[i++];
      continue;
    }
    out += DecodeBase64(std::string_view(joined).substr(charsetEnd + 3, wordEnd - charsetEnd - 3));
    i = wordEnd + 2;
  }
  return out;
}

// Replaces each run of digits that follows `before` (and, when given, precedes `after`) by "#".
inline std::string NumbersAfter(const std::string& text, std::string_view before, std::string_view after = {}) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = text.find(before); at != std::string::npos; at = text.find(before, at + 1)) {
    std::size_t end = at + before.size();
    while (end < text.size() && IsDigit(text[end])) ++end;
    if (end == at + before.size() || text.compare(end, after.size(), after) != 0) continue;
    out.append(text, copied, at + before.size() - copied);
    out += '#';
    copied = end;
  }
  return out.append(text, copied, std::string::npos);
}

// Today's date as a mail's Date header writes it in UTC.
inline std::string TodayInMailDates() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "Date: %a, %d %b %Y ", &utc);
  return text;
}

// MIME boundaries and calendar-reference ids come from the clock, the separator line and Date
// of a calendar reference and an event's DTSTAMP carry the time they were written, and the number that tells events of one
// subject apart runs on over all the stores one process exports: every run has its own.
inline std::string WithoutRunIds(std::string_view text) {
  std::string out = Unfolded(text);
  for (const char* kind : {"_NEXTPART_MIXED_", "_NEXTPART_ALTERNATE_", "_NEXTPART_RELATED_"}) out = NumbersAfter(out, kind);
  out = NumbersAfter(NumbersAfter(out, "CalRef ID #", "."), "CalRef ID ##.");
  out = NumbersAfter(out, "_", ".ics");
  static const std::string today = TodayInMailDates();
  std::string lines;
  lines.reserve(out.size());
  for (std::size_t start = 0; start < out.size();) {
    std::size_t end = out.find('\n', start);
    end = end == std::string::npos ? out.size() : end + 1;
    if (out.compare(start, 7, "From - ") == 0) lines += "From - #\n";
    else if (out.compare(start, 8, "DTSTAMP:") == 0) lines += "DTSTAMP:#\n";
    else if (out.compare(start, today.size(), today) == 0) lines += "Date: #\n";
    else lines.append(out, start, end - start);
    start = end;
  }
  return lines;
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// Runs a shell command line; its exit status.
inline int Shell(const std::string& line) {
  const int status = std::system(line.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Quoted(const std::string& text) { return "'" + Replaced(text, "'", "'\\''") + "'"; }

using Tree = std::map<std::string, std::multiset<std::string>>;

// Every file below `root` but the run's own batch files, by relative path, with its run ids
// and the root's own path taken out of names and contents.
inline Tree TreeOf(const std::filesystem::path& root) {
  Tree tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    const std::string relative = std::filesystem::relative(it->path(), root).string();
    if (relative.rfind(".brackwater-", 0) == 0) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    tree[WithoutRunIds(relative) + (it->is_directory() ? "/" : "")].insert(
        it->is_directory() ? "" : Replaced(WithoutRunIds(ReadFile(it->path())), root.string(), "OUT"));
  }
  return tree;
}

// The paths that differ between two trees, for a readable failure.
inline std::string TreeDifference(const Tree& a, const Tree& b) {
  std::string said;
  for (const auto& [path, text] : a) {
    const auto other = b.find(path);
    if (other == b.end()) said += "only in the first: " + path + "\n";
    else if (other->second != text) said += "differs: " + path + "\n";
  }
  for (const auto& [path, text] : b)
    if (a.find(path) == a.end()) said += "only in the second: " + path + "\n";
  return said.substr(0, 4000);
}

}  // namespace brackwater::testing
