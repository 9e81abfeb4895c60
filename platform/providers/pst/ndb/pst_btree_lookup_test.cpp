#include "platform/providers/pst/ndb/pst_btree_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <set>

#include "platform/providers/pst/ndb/pst_large_page_testutil.h"
#include "platform/providers/pst/ndb/pst_node_database.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

using large_page::Bytes;

// What a walk of the whole tree gives, against which searches from the root are checked.
BTreeIndex WholeTrees(const std::filesystem::path& path) {
  auto file = PstFile::Open(path);
  EXPECT_TRUE(file);
  Header header;
  EXPECT_EQ(ParseHeader(file->Read(0, kHeaderReadSize), header), HeaderVerdict::kOk);
  return LoadBTrees(*file, header);
}

// Every entry the walk found is found by a search, as it is; keys next to them that the walk
// did not find are not; each parent's children are the nodes naming it.
void ExpectSearchesMatchTheWalk(const std::shared_ptr<const NodeDatabase>& db, const BTreeIndex& whole) {
  std::set<std::uint32_t> nids, parents;
  for (const NodeEntry& node : whole.nodes) {
    nids.insert(node.nid);
    parents.insert(node.nidParent);
    const auto found = db->FindNode(node.nid);
    ASSERT_NE(found, nullptr) << node.nid;
    EXPECT_EQ(found->bidData, node.bidData) << node.nid;
    EXPECT_EQ(found->bidSub, node.bidSub) << node.nid;
    EXPECT_EQ(found->nidParent, node.nidParent) << node.nid;
  }
  for (std::uint32_t nid : nids)
    for (std::uint32_t near : {nid - 1, nid + 1})
      if (nids.count(near) == 0) {
        EXPECT_EQ(db->FindNode(near), nullptr) << near;
      }
  std::set<std::uint64_t> bids;
  for (const BlockEntry& block : whole.blocks) {
    bids.insert(block.bid);
    const auto found = db->FindBlock(block.bid | 1);  // the reserved bit is no part of the key
    ASSERT_NE(found, nullptr) << block.bid;
    EXPECT_EQ(found->bid, block.bid);
    EXPECT_EQ(found->ib, block.ib) << block.bid;
    EXPECT_EQ(found->cb, block.cb) << block.bid;
    EXPECT_EQ(found->cbInflated, block.cbInflated) << block.bid;
  }
  for (std::uint64_t bid : bids)
    if (bids.count(bid + 2) == 0) {
      EXPECT_EQ(db->FindBlock(bid + 2), nullptr) << bid + 2;
    }
  for (std::uint32_t parent : parents) {
    std::vector<std::uint32_t> expected;
    for (const NodeEntry& node : whole.nodes)
      if (node.nidParent == parent) expected.push_back(node.nid);
    EXPECT_EQ(db->ChildrenOf(parent), expected) << parent;
  }
  EXPECT_EQ(db->Nodes().size(), whole.nodes.size());
  EXPECT_EQ(db->Blocks().size(), whole.blocks.size());
}

TEST(PstBTreeLookup, EverySampleIsSearchedAsItIsWalked) {
  const auto files = SamplePstFiles();
  if (files.empty()) TESSALY_SKIP_OR_FAIL() << "no sample stores";
  for (const auto& path : files) {
    SCOPED_TRACE(path.filename().string());
    auto file = PstFile::Open(path);
    ASSERT_TRUE(file);
    Header header;
    ASSERT_EQ(ParseHeader(file->Read(0, kHeaderReadSize), header), HeaderVerdict::kOk);
    ParentIndex parents;
    EXPECT_TRUE(CheckBTrees(*file, header, parents)) << "a sound sample, its keys in order";
    std::shared_ptr<const NodeDatabase> db;
    ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
    ExpectSearchesMatchTheWalk(db, WholeTrees(path));
  }
}

// A 4 KiB-page store of 60 messages in two folders, each tree two leaves under a root, and
// ways of spoiling the order of its keys while every page stays sound.
class PstTreeOrder : public ::testing::Test {
 protected:
  static constexpr std::size_t kNodeEntry = 32;
  static constexpr std::size_t kBlockEntry = 24;
  static constexpr std::size_t kBranchEntry = 24;

  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() / ("tessaly-tree-order-" + std::to_string(::getpid()) + ".ost");
    large_page::StoreBuilder builder;
    for (std::uint32_t i = 0; i < 61; ++i) {
      const std::uint64_t bid = 0x100 + 4 * i;
      builder.AddBlock(bid, Bytes(100 + i, static_cast<std::uint8_t>(i)), false);
      if (i == 60) builder.AddNode(0x21, bid);
      else builder.AddNode(0x200024 + 32 * i, bid, 0, i % 2 == 0 ? 0x8022 : 0x8042);
    }
    built_ = builder.Finish();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

  static std::vector<Bytes> Entries(const Bytes& file, std::uint64_t ib, std::size_t size) {
    const std::size_t count = Le16(file, ib + 4056);
    std::vector<Bytes> out;
    for (std::size_t i = 0; i < count; ++i)
      out.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(ib + i * size),
                       file.begin() + static_cast<std::ptrdiff_t>(ib + (i + 1) * size));
    return out;
  }
  static void Rewrite(Bytes& file, std::uint8_t ptype, int level, const std::vector<Bytes>& entries,
                      std::size_t size, std::uint64_t ib) {
    const Bytes page = large_page::PageBytes(ptype, level, entries, size, ib);
    std::copy(page.begin(), page.end(), file.begin() + static_cast<std::ptrdiff_t>(ib));
  }
  // The offset of leaf `i` under a tree's root.
  static std::uint64_t Leaf(const Bytes& file, std::uint64_t root, std::size_t i) {
    return Le64(Entries(file, root, kBranchEntry)[i], 16);
  }

  std::shared_ptr<const NodeDatabase> Open(const Bytes& bytes, OpenDepth depth = OpenDepth::kChecked) {
    large_page::WriteFile(path_, bytes);
    std::shared_ptr<const NodeDatabase> db;
    EXPECT_EQ(NodeDatabase::Open(path_, db, depth), OpenVerdict::kOk);
    return db;
  }

  std::filesystem::path path_;
  large_page::StoreBuilder::Built built_;
};

// A search from the root trusts the order of the keys; where it does not hold, the store is
// read whole, and gives every node a walk finds.
TEST_F(PstTreeOrder, KeysOutOfOrderAreReadWhole) {
  struct Case {
    const char* name;
    std::function<void(Bytes&, const large_page::StoreBuilder::Built&)> spoil;
    std::size_t nodes;  // that a walk finds
  };
  const Case cases[] = {
      {"sound", [](Bytes&, const auto&) {}, 61},
      {"two node entries of a leaf swapped",
       [](Bytes& f, const auto& b) {
         const std::uint64_t leaf = Leaf(f, b.nbtRoot, 0);
         auto entries = Entries(f, leaf, kNodeEntry);
         std::swap(entries[3], entries[4]);
         Rewrite(f, large_page::kNbt, 0, entries, kNodeEntry, leaf);
       },
       61},
      {"a node below the key that leads to its leaf",
       [](Bytes& f, const auto& b) {
         auto branches = Entries(f, b.nbtRoot, kBranchEntry);
         Put64(branches[1], 0, Le64(Entries(f, Leaf(f, b.nbtRoot, 1), kNodeEntry)[0], 0) + 1);
         Rewrite(f, large_page::kNbt, 1, branches, kBranchEntry, b.nbtRoot);
       },
       61},
      {"one node in both leaves",
       [](Bytes& f, const auto& b) {
         const auto first = Entries(f, Leaf(f, b.nbtRoot, 0), kNodeEntry);
         const std::uint64_t leaf = Leaf(f, b.nbtRoot, 1);
         auto second = Entries(f, leaf, kNodeEntry);
         second[0] = first.back();
         Put64(second[0], 8, 0x100);  // another node's data, for the walk's first to win
         Rewrite(f, large_page::kNbt, 0, second, kNodeEntry, leaf);
       },
       60},
      {"two block entries of a leaf swapped",
       [](Bytes& f, const auto& b) {
         const std::uint64_t leaf = Leaf(f, b.bbtRoot, 1);
         auto entries = Entries(f, leaf, kBlockEntry);
         std::swap(entries.front(), entries.back());
         Rewrite(f, large_page::kBbt, 0, entries, kBlockEntry, leaf);
       },
       61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = built_.bytes;
    c.spoil(bytes, built_);
    auto db = Open(bytes);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->DamagedPages(), 0u);
    const BTreeIndex whole = WholeTrees(path_);
    EXPECT_EQ(whole.nodes.size(), c.nodes);
    EXPECT_EQ(whole.blocks.size(), 61u);
    ExpectSearchesMatchTheWalk(db, whole);
  }
}

// Opened on demand, the store is searched without the check until a search finds nothing,
// which may be damage: then the check, and the scan it calls for, answer.
TEST_F(PstTreeOrder, OpenedOnDemandChecksTheTreesWhenASearchFails) {
  {
    auto db = Open(built_.bytes, OpenDepth::kOnDemand);
    ASSERT_TRUE(db);
    const auto store = db->FindNode(0x21);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(db->FindBlock(store->bidData), nullptr);
    EXPECT_FALSE(db->TreesChecked());
    EXPECT_EQ(db->FindNode(0x200025), nullptr);
    EXPECT_TRUE(db->TreesChecked());
  }
  Bytes bytes = built_.bytes;
  bytes[built_.nbtRoot] ^= 0x01;  // the root's first key: its checksum no longer matches
  auto db = Open(bytes, OpenDepth::kOnDemand);
  ASSERT_TRUE(db);
  EXPECT_NE(db->FindNode(0x21), nullptr) << "found by the scan";
  EXPECT_GT(db->DamagedPages(), 0u);
  ExpectSearchesMatchTheWalk(db, WholeTrees(path_));
}

}  // namespace
}  // namespace Morwick::platform::pst
