#include "platform/providers/pst/ndb/pst_index_walk.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/ndb/pst_shared_budget.h"
#include "platform/providers/pst/ndb/pst_testutil.h"
#include "platform/testing/skip_or_fail_testutil.h"

namespace Morwick::platform::pst {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kRootFolderNid = 0x122;

struct OpenedFile {
  std::unique_ptr<PstFile> file;
  ByteVector head;
  Header header;
};

OpenedFile OpenFile(const fs::path& path) {
  OpenedFile opened;
  opened.file = PstFile::Open(path);
  if (!opened.file) return opened;
  opened.head = opened.file->Read(0, static_cast<std::size_t>(std::min<std::uint64_t>(opened.file->Size(), kHeaderReadSize)));
  if (ParseHeader(opened.head, opened.header) != HeaderVerdict::kOk) opened.file.reset();
  return opened;
}

std::shared_ptr<const IndexWalk> WalkOf(const fs::path& path, const OpenedFile& opened) {
  return WalkIndex(*opened.file, opened.header, KeyOfStoreFile(path, *opened.file, opened.head, opened.header));
}

// Every parent's children as `db` gives them, the parents taken from the trees themselves.
std::map<std::uint32_t, std::vector<std::uint32_t>> Family(const NodeDatabase& db) {
  std::map<std::uint32_t, std::vector<std::uint32_t>> family;
  for (const NodeEntry& node : db.Nodes())
    if (!family.contains(node.nidParent)) family[node.nidParent] = db.ChildrenOf(node.nidParent);
  return family;
}

// The same for a database opened on `path` alone.
std::map<std::uint32_t, std::vector<std::uint32_t>> FamilyOf(const fs::path& path) {
  std::shared_ptr<const NodeDatabase> db;
  if (NodeDatabase::Open(path, db) != OpenVerdict::kOk) return {};
  return Family(*db);
}

class PstIndexWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    samples_ = SamplePstFiles();
    if (samples_.size() < 2) TESSALY_SKIP_OR_FAIL() << "fewer than two sample stores";
    scratch_ = fs::temp_directory_path() / ("tessaly-index-walk-" + std::to_string(::getpid()));
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
  }

  std::vector<fs::path> samples_;
  fs::path scratch_;
};

TEST_F(PstIndexWalk, OpensOfOneUnchangedFileShareOneWalkWhileOneIsHeld) {
  const fs::path path = scratch_ / "store.pst";
  fs::copy_file(samples_[0], path);
  const OpenedFile first = OpenFile(path), second = OpenFile(path);
  ASSERT_TRUE(first.file && second.file);
  auto walk = WalkOf(path, first);
  EXPECT_EQ(WalkOf(path, second).get(), walk.get());
  // A file opened by another path to it is the same file.
  const fs::path link = scratch_ / "link.pst";
  fs::create_hard_link(path, link);
  EXPECT_EQ(WalkOf(link, OpenFile(link)).get(), walk.get());
  // Without a key nothing is shared.
  EXPECT_NE(WalkIndex(*second.file, second.header, std::nullopt).get(), walk.get());
}

// A store replaced at its path, while a logon to its old version is still open, must not be
// read through the old version's index: its nodes would be looked for where they are not.
TEST_F(PstIndexWalk, AStoreReplacedAtItsPathIsWalkedAnew) {
  const fs::path path = scratch_ / "store.pst";
  // Pairs of the same size too, so that only the header and the time tell them apart.
  for (std::size_t i = 0; i + 1 < samples_.size(); ++i) {
    const fs::path& before = samples_[i];
    const fs::path& after = samples_[i + 1];
    SCOPED_TRACE(before.filename().string() + " replaced by " + after.filename().string());
    fs::copy_file(before, path, fs::copy_options::overwrite_existing);
    std::shared_ptr<const NodeDatabase> old;
    ASSERT_EQ(NodeDatabase::Open(path, old), OpenVerdict::kOk);
    const auto oldFamily = Family(*old);
    // Rewritten in place (same inode), as a copy over the file does.
    fs::copy_file(after, path, fs::copy_options::overwrite_existing);
    std::shared_ptr<const NodeDatabase> fresh;
    ASSERT_EQ(NodeDatabase::Open(path, fresh), OpenVerdict::kOk);
    EXPECT_EQ(Family(*fresh), FamilyOf(after));
    EXPECT_EQ(Family(*old), oldFamily);
  }
}

// Logons to one file split their caches' budgets: the count follows the handles held, is its
// own for each file, and a logon without a key stands alone.
TEST_F(PstIndexWalk, LogonsOfOneFileAreCountedWhileTheyAreOpen) {
  const fs::path path = scratch_ / "store.pst", other = scratch_ / "other.pst";
  fs::copy_file(samples_[0], path);
  fs::copy_file(samples_[1], other);
  const OpenedFile opened = OpenFile(path), otherOpened = OpenFile(other);
  ASSERT_TRUE(opened.file && otherOpened.file);
  const auto key = KeyOfStoreFile(path, *opened.file, opened.head, opened.header);
  const auto otherKey = KeyOfStoreFile(other, *otherOpened.file, otherOpened.head, otherOpened.header);
  ASSERT_TRUE(key && otherKey);
  auto first = JoinLogons(key);
  EXPECT_EQ(first->load(), 1u);
  auto second = JoinLogons(key);
  EXPECT_EQ(first->load(), 2u);
  EXPECT_EQ(JoinLogons(otherKey)->load(), 1u);
  EXPECT_EQ(JoinLogons(std::nullopt)->load(), 1u);
  second.reset();
  EXPECT_EQ(first->load(), 1u);
  {
    std::shared_ptr<const NodeDatabase> a, b;
    ASSERT_EQ(NodeDatabase::Open(path, a), OpenVerdict::kOk);
    ASSERT_EQ(NodeDatabase::Open(path, b), OpenVerdict::kOk);
    EXPECT_EQ(first->load(), 3u);
  }
  EXPECT_EQ(first->load(), 1u);
}

TEST(SharedBudget, SplitsTheWholeAmongTheLogonsOpenNow) {
  struct Case {
    std::size_t whole;
    std::size_t logons;
    std::size_t share;
  };
  const Case cases[] = {
      {std::size_t{4} << 20, 1, std::size_t{4} << 20},
      {std::size_t{4} << 20, 4, std::size_t{1} << 20},
      {16, 3, 5},
      {16, 0, 16},  // a count caught between a join and a leave is never a division by zero
      {4, 9, 1},    // never nothing: a cache keeps at least the block it was handed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.whole << " among " << c.logons);
    auto logons = std::make_shared<std::atomic<std::size_t>>(c.logons);
    SharedBudget budget(c.whole);
    EXPECT_EQ(budget.Get(), c.whole);
    budget.ShareWith(logons);
    EXPECT_EQ(budget.Get(), c.share);
    // Others closing give the share back.
    logons->store(1);
    EXPECT_EQ(budget.Get(), c.whole);
  }
}

TEST_F(PstIndexWalk, ThreadsOpeningOneFileAtOnceAllSeeItsNodes) {
  const fs::path path = scratch_ / "store.pst";
  fs::copy_file(samples_.back(), path);
  std::vector<std::uint32_t> expected;
  {
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(samples_.back(), db), OpenVerdict::kOk);
    expected = db->ChildrenOf(kRootFolderNid);
  }
  ASSERT_FALSE(expected.empty());
  constexpr int kThreads = 8;
  std::vector<std::vector<std::uint32_t>> found(kThreads);
  std::vector<std::shared_ptr<const NodeDatabase>> dbs(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      if (NodeDatabase::Open(path, dbs[t]) == OpenVerdict::kOk) found[t] = dbs[t]->ChildrenOf(kRootFolderNid);
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(found[t], expected) << "thread " << t;
}

}  // namespace
}  // namespace Morwick::platform::pst
