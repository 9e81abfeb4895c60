// An Exchange cache file (OST) through the built program, checked against libpff's reading of
// the same file: `list` shows the mailbox's folders under the file's name, and `export` writes
// every mail of every folder, no password asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "cli/child_process_testutil.h"
#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/testing/pypff_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"
#include "writers/mime/mime_testutil.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::RunChild;

constexpr const char* kPython = Morwick::testing::kDebianPython;
// RunChild's listing never shows this path, but the script behind PffMailboxCounts does; a folder
// below it reads "\Root - Mailbox\IPM_SUBTREE\Inbox" once the C++ escapes are undone.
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

using Morwick::testing::HavePypff;

// Message counts by folder path below the mailbox's subtree ("Inbox", "Sync Issues\Conflicts"),
// as libpff reads them; `total` takes the messages of the whole file.
std::map<std::string, int> PffMailboxCounts(const fs::path& store, int& total) {
  // The quote opened after the script's name and closed after the store keeps a path with spaces
  // one shell argument.
  const std::string command = std::string(kPython) + " " + TESSALY_SOURCE_DIR + "/cli/testdata/pff_folder_counts.py '" +
                              store.string() + "'";
  std::map<std::string, int> counts;
  total = 0;
  FILE* pipe = ::popen(command.c_str(), "r");
  // The empty map returned here stops the test in SetUp, which asserts that some folder was read.
  if (pipe == nullptr) return counts;
  char line[4096];
  // The closing backslash leaves out the subtree folder itself, so each key is a path relative to
  // it.
  const std::string prefix = std::string(kMailboxSubtree) + "\\";
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t tab = text.find('\t');
    // A line with no tab carries no count, and std::stoi would throw on text that does not start
    // with a number.
    if (tab == std::string::npos) continue;
    const int count = std::stoi(text.substr(0, tab));
    const std::string path = text.substr(tab + 1);
    // Added before the prefix test, so folders outside the mailbox's subtree count too. A line
    // "12", tab, "\Root - Mailbox\IPM_SUBTREE\Inbox" adds 12 to the total and sets counts["Inbox"]
    // to 12.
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
    // With no folders the export test's loop would check nothing and still pass.
    ASSERT_FALSE(pff.empty());
  }
  void TearDown() override {
    // TearDown also runs after a skip in SetUp, when the directory has not been named yet.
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
    // The length test comes first because compare throws when its start lies past the line's end.
    // The path starts at column 23, and headings or other stores' lines fail the prefix.
    if (line.size() <= kListPathColumn || line.compare(kListPathColumn, storePrefix.size(), storePrefix) != 0) continue;
    // The nine columns after the two leading blanks hold the count; std::stoi skips the padding
    // before its digits.
    listed[line.substr(kListPathColumn + storePrefix.size())] = std::stoi(line.substr(2, 9));
  }
  // Comparing whole maps catches a missing folder, an extra one and a wrong count alike.
  EXPECT_EQ(listed, pff) << run.out;
  EXPECT_EQ(run.out.find("Root - Public"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("IPM_SUBTREE"), std::string::npos) << run.out;
}

TEST_F(BrackwaterOst, ExportWritesEveryMailLibpffSeesFolderByFolder) {
  const fs::path out = _dir / "out";
  const ChildRun run = RunChild({"export", SampleOst().string(), "-o", out.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  // The words on both sides pin the whole number, so 12 cannot match inside 112. The total covers
  // the entire file, not just the folders of the loop below.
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
    // The last getline fails at the end of the stream before touching `name`, which therefore
    // still holds the last part: "Sync Issues\Conflicts" leads to Sync
    // Issues/Conflicts/Conflicts.mbox.
    const fs::path mbox = directory / (name + ".mbox");
    // An empty folder may go without an mbox, but one that exists must still parse to zero mails.
    if (count == 0 && !fs::exists(mbox)) continue;
    ASSERT_TRUE(fs::exists(mbox));
    if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime")) {
      const auto parsed = Morwick::mime_test::GMimeParseMbox(ReadAll(mbox));
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(static_cast<int>(parsed->size()), count);
    }
  }
  // Skipping only here lets the checks on the summary and on the files run without GMime as well.
  if (!Morwick::mime_test::HaveGMime()) TESSALY_SKIP_OR_FAIL() << "GMime is not installed";
}

// Where in the Inbox's property block the file is damaged, and the byte's offset from the
// block's start; the block's location. Nothing when no folder block names the Inbox.
struct InboxBlock {
  std::uint64_t ib = 0;
  // All four count from the block's start, so the test adds `ib` to reach a byte of the file.
  std::size_t pageMap = 0, trailer = 0, bidAt = 0, valueAt = 0;
};

std::optional<InboxBlock> FindInboxBlock(const fs::path& store) {
  using namespace Morwick::platform::pst;
  std::shared_ptr<const NodeDatabase> db;
  if (NodeDatabase::Open(store, db) != OpenVerdict::kOk) return std::nullopt;
  const std::u16string inbox = u"Inbox";
  for (const NodeEntry& node : db->Nodes()) {
    const auto block = db->FindBlock(node.bidData);
    // The low five bits of a node id give its type, 0x02 being a normal folder. Internal blocks
    // list other blocks instead of holding properties, and offsets within a compressed block's
    // content would not be offsets in the file.
    if ((node.nid & 0x1F) != 0x02 || block == nullptr || IsInternalBid(block->bid) || block->Compressed()) continue;
    const ByteVector data = db->ReadBlock(block->bid);
    const auto* name = reinterpret_cast<const std::uint8_t*>(inbox.data());
    // The name is sought as raw UTF-16 bytes, ten for "Inbox", since its place in the block is not
    // known beforehand.
    const auto at = std::search(data.begin(), data.end(), name, name + 2 * inbox.size());
    if (at == data.end()) continue;
    InboxBlock found;
    found.ib = block->ib;
    // The block's first two bytes give the offset of its page map, which starts with the number of
    // allocations and has their offsets from byte 4 on.
    found.pageMap = Le16(data, 0);
    const BlockLayout& layout = BlockLayoutOf(db->GetHeader());
    found.trailer = BlockSpan(*block, db->GetHeader()) - layout.trailerSize;
    found.bidAt = found.trailer + layout.bidAt;
    // The middle of its largest allocation, which is not the name.
    std::size_t largest = 0;
    for (std::size_t i = 0; i < Le16(data, found.pageMap); ++i) {
      // An allocation ends where the next begins, so entries overlap in pairs: allocation 0 reads
      // map bytes 4 and 6, allocation 1 bytes 6 and 8.
      const std::size_t begin = Le16(data, found.pageMap + 4 + 2 * i), end = Le16(data, found.pageMap + 6 + 2 * i);
      const auto nameAt = static_cast<std::size_t>(at - data.begin());
      if (end - begin > largest && (nameAt < begin || nameAt >= end)) {
        largest = end - begin;
        // An allocation from 100 to 180 gives 140, well away from its neighbours.
        found.valueAt = begin + largest / 2;
      }
    }
    return found;
  }
  return std::nullopt;
}

// One flipped bit in the Inbox's property block: its checksum or its trailer fails, or its
// layout no longer holds. The Inbox is still exported whole, under its name, and the run ends
// as a run that lost nothing.
TEST_F(BrackwaterOst, AFlippedBitInTheInboxsPropertiesLosesNoMail) {
  const auto inbox = FindInboxBlock(SampleOst());
  ASSERT_TRUE(inbox.has_value());
  // A missing Inbox also fails here, as operator[] then inserts a count of 0.
  ASSERT_GT(pff["Inbox"], 0);
  const std::string bytes = ReadAll(SampleOst());
  struct Case {
    const char* name;
    std::size_t at;
  };
  const Case cases[] = {{"inside a value", inbox->valueAt},
                        {"the block id in the trailer", inbox->bidAt + 1},
                        {"the page map's first offset", inbox->pageMap + 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from the intact bytes keeps each case to a single flipped bit.
    std::string damaged = bytes;
    damaged[inbox->ib + c.at] = static_cast<char>(damaged[inbox->ib + c.at] ^ 0x08);
    // The copy keeps the sample's name because the output directories are named after it.
    const fs::path copy = _dir / "exchange-cache-small.ost";
    // The unnamed stream is closed at the end of this statement, so the child reads a complete
    // file.
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << damaged;
    const fs::path out = _dir / "out";
    // An mbox left by the previous case could otherwise satisfy the checks below.
    fs::remove_all(out);
    const ChildRun run = RunChild({"export", copy.string(), "-o", out.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("brackwater: exported " + std::to_string(pffTotal) + " mails, "), std::string::npos)
        << run.err;
    const fs::path mbox = out / "exchange-cache-small.ost" / "exchange-cache-small" / "Inbox" / "Inbox.mbox";
    ASSERT_TRUE(fs::exists(mbox)) << run.err;
    if (::Morwick::testing::ReaderPresent(Morwick::mime_test::HaveGMime(), "GMime")) {
      const auto parsed = Morwick::mime_test::GMimeParseMbox(ReadAll(mbox));
      ASSERT_TRUE(parsed.has_value());
      EXPECT_EQ(static_cast<int>(parsed->size()), pff["Inbox"]);
    }
  }
}

}  // namespace
}  // namespace brackwater
