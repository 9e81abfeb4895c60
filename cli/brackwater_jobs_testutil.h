// Support for tests of batch runs: input lists of many copies of the sample stores, and output
// trees compared file by file with what differs between any two runs taken out.
#pragma once

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace brackwater::testing {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string DecodeBase64(const std::string& text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* at = std::strchr(digits, c);
    if (c == '\0' || at == nullptr) continue;
    bits = (bits << 6) | static_cast<unsigned>(at - digits);
    if ((count += 6) >= 8) out += static_cast<char>((bits >> (count -= 8)) & 0xFF);
  }
  return out;
}

// Folded lines joined and base64 encoded words decoded, so that a text reads the same however
// its length made the writer fold or split it.
inline std::string Unfolded(const std::string& text) {
  static const std::regex fold("\r?\n[ \t]");
  static const std::regex word("=\\?[^?\\s]+\\?[Bb]\\?([A-Za-z0-9+/=]*)\\?=");
  const std::string joined = std::regex_replace(text, fold, "");
  std::string out;
  auto last = joined.cbegin();
  for (std::sregex_iterator it(joined.begin(), joined.end(), word), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += DecodeBase64((*it)[1].str());
    last = (*it)[0].second;
  }
  return out.append(last, joined.cend());
}

// MIME boundaries and calendar-reference ids come from the clock, the separator line of a
// calendar reference carries the time it was written, and the number that tells events of one
// subject apart runs on over all the stores one process exports: every run has its own.
inline std::string WithoutRunIds(const std::string& text) {
  static const std::regex boundary("_NEXTPART_([A-Z]+)_[0-9]+");
  static const std::regex reference("CalRef ID #[0-9]+\\.[0-9]+");
  static const std::regex eventNumber("_[0-9]+\\.ics\\b");
  static const std::regex separator("(^|\\n)From - [^\\n]*");
  std::string out = std::regex_replace(Unfolded(text), boundary, "_NEXTPART_$1_#");
  out = std::regex_replace(out, reference, "CalRef ID ##");
  out = std::regex_replace(out, separator, "$1From - #");
  return std::regex_replace(out, eventNumber, "_#.ics");
}

inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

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
