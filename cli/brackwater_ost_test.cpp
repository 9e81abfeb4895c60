// An Exchange cache file (OST) through the built program, checked against libpff's reading of
// the same file: `list` shows the mailbox's folders under the file's name, and `export` writes
// every mail of every folder, no password asked.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "cli/child_process_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::RunChild;

constexpr char kPython[] = "/usr/bin/python3";
constexpr char kMailboxSubtree[] = "\\Root - Mailbox\\IPM_SUBTREE";
// "  " + count in 9 columns + "  " + type in 8 columns + "  ", then the folder path.
constexpr std::size_t kListPathColumn = 2 + 9 + 2 + 8 + 2;

fs::path SampleOst() { return fs::path(TESSALY_TESTDATA_DIR) / "ost" / "exchange-cache-small.ost"; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool HavePypff() {
  static const bool have = fs::exists(kPython) &&
                           std::system((std::string(kPython) + " -c 'import pypff' 2>/dev/null").c_str()) == 0;
  return have;
}

// Message counts by folder path below the mailbox's subtree ("Inbox", "Sync Issues\Conflicts"),
// as libpff reads them; `total` takes the messages of the whole file.
std::map<std::string, int> PffMailboxCounts(const fs::path& store, int& total) {
  const std::string command = std::string(kPython) + " " + TESSALY_SOURCE_DIR + "/cli/testdata/pff_folder_counts.py '" +
                              store.string() + "'";
  std::map<std::string, int> counts;
  total = 0;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return counts;
  char line[4096];
  const std::string prefix = std::string(kMailboxSubtree) + "\\";
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t tab = text.find('\t');
    if (tab == std::string::npos) continue;
    const int count = std::stoi(text.substr(0, tab));
    const std::string path = text.substr(tab + 1);
    total += count;
    if (path.rfind(prefix, 0) == 0) counts[path.substr(prefix.size())] = count;
  }
  ::pclose(pipe);
  return counts;
}

class BrackwaterOst : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(SampleOst())) TESSALY_SKIP_OR_FAIL() << "no sample " << SampleOst();
    if (!HavePypff()) TESSALY_SKIP_OR_FAIL() << "python3-pypff is not installed";
    _dir = fs::path(::testing::TempDir()) /
           ("brackwater_ost_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(_dir);
    fs::create_directories(_dir);
    pff = PffMailboxCounts(SampleOst(), pffTotal);
    ASSERT_FALSE(pff.empty());
  }
  void TearDown() override {
    if (!_dir.empty()) fs::remove_all(_dir);
  }

  fs::path _dir;
  std::map<std::string, int> pff;
  int pffTotal = 0;
};

TEST_F(BrackwaterOst, ListShowsTheMailboxFoldersUnderTheFilesName) {
  const ChildRun run = RunChild({"list", SampleOst().string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("  store: exchange-cache-small  (provider PST)\n"), std::string::npos) << run.out;
  std::map<std::string, int> listed;
  std::istringstream lines(run.out);
  const std::string storePrefix = "exchange-cache-small\\";
  for (std::string line; std::getline(lines, line);) {
    if (line.size() <= kListPathColumn || line.compare(kListPathColumn, storePrefix.size(), storePrefix) != 0) continue;
    listed[line.substr(kListPathColumn + storePrefix.size())] = std::stoi(line.substr(2, 9));
  }
  EXPECT_EQ(listed, pff) << run.out;
  EXPECT_EQ(run.out.find("Root - Public"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("IPM_SUBTREE"), std::string::npos) << run.out;
}

TEST_F(BrackwaterOst, ExportWritesEveryMailLibpffSeesFolderByFolder) {
  const fs::path out = _dir / "out";
  const ChildRun run = RunChild({"export", SampleOst().string(), "-o", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("brackwater: exported " + std::to_string(pffTotal) + " mails, "), std::string::npos)
      << run.err;
  const fs::path store = out / "exchange-cache-small.ost" / "exchange-cache-small";
  ASSERT_TRUE(fs::is_directory(store)) << run.err;
  for (const auto& [path, count] : pff) {
    SCOPED_TRACE(path);
    fs::path directory = store;
    std::string name;
    std::istringstream parts(path);
    while (std::getline(parts, name, '\\')) directory /= name;
    const fs::path mbox = directory / (name + ".mbox");
    if (count == 0 && !fs::exists(mbox)) continue;
    ASSERT_TRUE(fs::exists(mbox));
    if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime")) {
      const auto parsed = Morwick::mime_test::GMimeParseMbox(ReadAll(mbox));
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(static_cast<int>(parsed->size()), count);
    }
  }
  if (!Morwick::mime_test::HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
}

}  // namespace
}  // namespace brackwater
