// Reads every quoted #include of the source tree and holds it to the layer table: a file
// includes its own folder and the layers below it, never one above or beside it. A new folder
// must be given its place in kRows before any of its files may include another.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One row of the table, lowest first. Folders of one row are peers: they include nothing of one
// another, unless the row lets them (then only without a cycle between them). A row may also be
// a stack: each folder of it includes only those listed before it.
enum class Peers { kApart, kAcyclic, kStack };

struct Row {
  Peers peers;
  std::vector<std::string_view> folders;
};

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      {Peers::kApart, {"platform/testing"}},
      // MAPI's types and codes are built on the Win32 ones, as the real headers are on windows.h.
      {Peers::kApart, {"platform/win32"}},
      {Peers::kApart, {"platform/mapi"}},
      // The store reader keeps the format's own layers; the writer builds on the reader's.
      {Peers::kStack,
       {"platform/providers/pst/ndb", "platform/providers/pst/ltp", "platform/providers/pst/rtf",
        "platform/providers/pst/messaging", "platform/providers/pst/writer"}},
      {Peers::kApart, {"platform/providers/memory"}},
      {Peers::kApart, {"mapi"}},
      {Peers::kApart, {"encoding"}},
      {Peers::kApart, {"writers/mime", "writers/vcard"}},
      // The calendar writer holds a mail writer for its reference messages.
      {Peers::kApart, {"writers/ical"}},
      {Peers::kAcyclic, {"resources", "export", "api"}},
      {Peers::kApart, {"tessaly.h"}},
      {Peers::kApart, {"cli", "tools", "bench", "cmake"}},
  };
  return rows;
}

// Exceptions to the table: each entry lets files under `from` include headers under `to`. An
// entry that no include needs any more fails the test, so that the list only ever shrinks.
struct Exception {
  std::string_view from;
  std::string_view to;
};
const std::vector<Exception> kKnownExceptions = {};

struct Place {
  std::size_t row = 0;
  std::size_t column = 0;
  std::string folder;
};

struct Include {
  std::string file;  // relative to the source folder
  int line = 0;
  std::string header;
};

const fs::path& SourceDir() {
  static const fs::path dir = TESSALY_SOURCE_DIR;
  return dir;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

std::optional<Place> PlaceOf(const std::string& file) {
  std::optional<Place> best;
  for (std::size_t r = 0; r < Rows().size(); ++r) {
    for (std::size_t c = 0; c < Rows()[r].folders.size(); ++c) {
      const std::string_view folder = Rows()[r].folders[c];
      const bool inside = file == folder || StartsWith(file, std::string(folder) + "/");
      if (inside && (!best || folder.size() > best->folder.size())) best = Place{r, c, std::string(folder)};
    }
  }
  return best;
}

// Tests, their support and fuzz targets: they may not be included by the library.
bool IsTestSupport(const std::string& file) {
  static const std::regex kTest(R"((_test|_testutil|_fuzz)\.(cpp|h)$)");
  return std::regex_search(file, kTest) || StartsWith(file, "platform/testing/");
}

bool Skipped(const fs::path& rel) {
  const std::string first = rel.begin()->string();
  if (first.empty() || first[0] == '.' || StartsWith(first, "build") || first == "out") return true;
  return std::any_of(rel.begin(), rel.end(), [](const fs::path& part) { return part == "node_modules"; });
}

// The C++ files of the tree, relative to the source folder.
std::vector<fs::path> SourceFiles() {
  std::vector<fs::path> out;
  for (auto it = fs::recursive_directory_iterator(SourceDir()); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path rel = fs::relative(it->path(), SourceDir());
    if (it->is_directory()) {
      if (Skipped(rel)) it.disable_recursion_pending();
      continue;
    }
    const std::string ext = rel.extension().string();
    if (ext == ".h" || ext == ".cpp") out.push_back(rel);
  }
  return out;
}

std::vector<Include> ReadIncludes() {
  static const std::regex kInclude(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<Include> out;
  for (const fs::path& rel : SourceFiles()) {
    std::ifstream in(SourceDir() / rel);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
      ++number;
      std::smatch m;
      if (std::regex_search(text, m, kInclude)) out.push_back({rel.generic_string(), number, m[1].str()});
    }
  }
  std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return out;
}

const std::vector<Include>& TreeIncludes() {
  static const std::vector<Include> includes = ReadIncludes();
  return includes;
}

// The headers the umbrella header names: all the host may see of the library.
const std::set<std::string>& PublicHeaders() {
  static const std::set<std::string> headers = [] {
    std::set<std::string> out = {"tessaly.h"};
    for (const Include& inc : TreeIncludes())
      if (inc.file == "tessaly.h") out.insert(inc.header);
    return out;
  }();
  return headers;
}

class LayerCheck {
 public:
  LayerCheck(std::vector<Include> includes, std::vector<Exception> exceptions)
      : includes_(std::move(includes)), exceptions_(std::move(exceptions)), public_(PublicHeaders()) {}

  std::vector<std::string> Faults() {
    for (const Include& inc : includes_) Check(inc);
    FindCycles();
    for (std::size_t i = 0; i < exceptions_.size(); ++i)
      if (!used_.count(i))
        faults_.push_back("the known exception " + std::string(exceptions_[i].from) + " -> " +
                          std::string(exceptions_[i].to) + " is no longer needed: remove it from the test");
    return faults_;
  }

 private:
  void Fault(const Include& inc, const std::string& why) {
    faults_.push_back(inc.file + ":" + std::to_string(inc.line) + ": \"" + inc.header + "\" " + why);
  }

  bool Excepted(const Include& inc) {
    for (std::size_t i = 0; i < exceptions_.size(); ++i) {
      if (StartsWith(inc.file, exceptions_[i].from) && StartsWith(inc.header, exceptions_[i].to)) {
        used_.insert(i);
        return true;
      }
    }
    return false;
  }

  void Check(const Include& inc) {
    if (!fs::exists(SourceDir() / inc.header)) return Fault(inc, "names no file of the tree (from the source folder)");
    const auto from = PlaceOf(inc.file);
    const auto to = PlaceOf(inc.header);
    if (!from) return Fault(inc, "is included by a file of a folder the layer table does not hold");
    if (!to) return Fault(inc, "is in a folder the layer table does not hold");
    if (Excepted(inc)) return;
    const bool test = IsTestSupport(inc.file);
    if (!test && IsTestSupport(inc.header)) return Fault(inc, "is test support, included by the library");
    if (!Allowed(*from, *to)) return Fault(inc, "is not below " + from->folder);
    if (!test && ReachesIntoProvider(*from, *to))
      return Fault(inc, "is inside a store provider: the library reaches providers only through the platform");
    if (!test && from->folder == "cli" && !HostMaySee(inc.header))
      return Fault(inc, "is not public: the host includes tessaly.h's headers and the platform's");
    if (from->folder != to->folder && from->row == to->row) edges_[from->folder].insert(to->folder);
  }

  static bool Allowed(const Place& from, const Place& to) {
    if (from.folder == to.folder || to.row < from.row) return true;
    if (to.row > from.row) return false;
    switch (Rows()[from.row].peers) {
      case Peers::kApart:
        return false;
      case Peers::kStack:
        return to.column < from.column;
      case Peers::kAcyclic:
        return true;
    }
    return false;
  }

  static bool ReachesIntoProvider(const Place& from, const Place& to) {
    const bool library = !StartsWith(from.folder, "platform/") && from.folder != "tools" && from.folder != "bench";
    return library && StartsWith(to.folder, "platform/providers/");
  }

  bool HostMaySee(const std::string& header) const {
    return public_.count(header) || StartsWith(header, "cli/") || StartsWith(header, "platform/mapi/") ||
           StartsWith(header, "platform/win32/");
  }

  void FindCycles() {
    for (const auto& [from, tos] : edges_)
      for (const std::string& to : tos)
        if (Reaches(to, from, {}))
          faults_.push_back(from + " and " + to + " include each other (through " + to + ")");
  }

  bool Reaches(const std::string& from, const std::string& target, std::set<std::string> seen) const {
    if (from == target) return true;
    if (!seen.insert(from).second) return false;
    const auto it = edges_.find(from);
    if (it == edges_.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const std::string& next) { return Reaches(next, target, seen); });
  }

  std::vector<Include> includes_;
  std::vector<Exception> exceptions_;
  const std::set<std::string>& public_;
  std::map<std::string, std::set<std::string>> edges_;
  std::set<std::size_t> used_;
  std::vector<std::string> faults_;
};

TEST(IncludeLayers, EveryIncludePointsDownTheLayerTable) {
  const std::vector<std::string> faults = LayerCheck(TreeIncludes(), kKnownExceptions).Faults();
  std::string report;
  for (const std::string& fault : faults) report += fault + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " includes break the layer table:\n" << report;
}

// The check must see the tree: pointed at the wrong folder it would pass on nothing.
TEST(IncludeLayers, ReadsEveryFolderOfTheTable) {
  std::set<std::string> folders;
  for (const fs::path& file : SourceFiles()) {
    if (const auto place = PlaceOf(file.generic_string())) folders.insert(place->folder);
  }
  for (const Row& row : Rows()) {
    for (std::string_view folder : row.folders) EXPECT_TRUE(folders.count(std::string(folder))) << folder;
  }
}

// What the check must catch, on includes of real headers written as faults would write them.
TEST(IncludeLayers, CatchesWhatBreaksTheTable) {
  struct Case {
    Include include;
    std::string_view fault;  // a piece of the expected fault; empty where the include is fine
  };
  const Case cases[] = {
      {{"platform/providers/pst/ltp/x.cpp", 1, "platform/providers/pst/ndb/pst_block.h"}, ""},
      {{"platform/providers/pst/ndb/x.cpp", 1, "platform/providers/pst/ltp/pst_heap.h"}, "is not below"},
      {{"platform/providers/pst/writer/x.cpp", 1, "platform/providers/pst/messaging/pst_store_context.h"}, ""},
      {{"platform/win32/x.cpp", 1, "platform/mapi/mapi_types.h"}, "is not below"},
      {{"writers/vcard/x.cpp", 1, "writers/mime/mime_mail_writer.h"}, "is not below"},
      {{"writers/ical/x.cpp", 1, "writers/mime/mime_mail_writer.h"}, ""},
      {{"encoding/x.cpp", 1, "export/utf_text.h"}, "is not below"},
      {{"mapi/x.cpp", 1, "platform/providers/memory/memory_store.h"}, "inside a store provider"},
      {{"mapi/x_test.cpp", 1, "platform/providers/memory/memory_store.h"}, ""},
      {{"platform/mapi/x.cpp", 1, "platform/providers/pst/messaging/pst_service.h"}, "is not below"},
      {{"cli/host_x.cpp", 1, "platform/providers/pst/messaging/pst_service.h"}, "inside a store provider"},
      {{"cli/host_x.cpp", 1, "export/utf_text.h"}, "is not public"},
      {{"cli/host_x.cpp", 1, "api/export_settings.h"}, ""},
      {{"mapi/x.cpp", 1, "mapi/mapi_testutil.h"}, "is test support"},
      {{"mapi/x.cpp", 1, "mapi/no_such_header.h"}, "names no file"},
      {{"newfolder/x.cpp", 1, "mapi/session.h"}, "folder the layer table does not hold"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> faults = LayerCheck({c.include}, {}).Faults();
    const std::string got = faults.empty() ? "" : faults.front();
    if (c.fault.empty()) {
      EXPECT_TRUE(faults.empty()) << c.include.file << " -> " << c.include.header << ": " << got;
    } else {
      EXPECT_NE(got.find(c.fault), std::string::npos) << c.include.file << " -> " << c.include.header << ": " << got;
    }
  }
}

// Peers of a row that lets them include one another still may not do it both ways; and an
// exception that nothing needs is itself a fault, so that the list only shrinks.
TEST(IncludeLayers, CatchesCyclesAndNeedlessExceptions) {
  const Include down{"export/x.cpp", 1, "api/export_settings.h"};
  const Include up{"api/x.cpp", 2, "export/utf_text.h"};
  EXPECT_TRUE(LayerCheck({down}, {}).Faults().empty());
  const auto cycle = LayerCheck({down, up}, {}).Faults();
  ASSERT_FALSE(cycle.empty());
  EXPECT_NE(cycle.front().find("include each other"), std::string::npos) << cycle.front();
  EXPECT_TRUE(LayerCheck({down, up}, {{"api/", "export/"}}).Faults().empty());
  const auto needless = LayerCheck({down}, {{"api/", "export/"}}).Faults();
  ASSERT_EQ(needless.size(), 1u);
  EXPECT_NE(needless.front().find("no longer needed"), std::string::npos) << needless.front();
}

}  // namespace
