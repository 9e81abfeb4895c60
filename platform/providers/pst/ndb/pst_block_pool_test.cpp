#include "platform/providers/pst/ndb/pst_block_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "platform/providers/pst/ndb/pst_node.h"
#include "platform/providers/pst/ndb/pst_testutil.h"

namespace Morwick::platform::pst {
namespace {

SharedBlock BlockOf(std::size_t size, std::uint8_t fill) { return SharedBlock::Copy(ByteVector(size, fill)); }

ByteVector BytesOf(const SharedBlock* block) {
  if (block == nullptr) return {};
  return ByteVector(block->data(), block->data() + block->size());
}

ByteVector BytesOf(ByteSpan span) { return ByteVector(span.begin(), span.end()); }

// Blocks of 1000 bytes against a budget of about three of them.
TEST(PstBlockPool, TheOldestBlocksOfAnyNodeMakeRoom) {
  BlockPool pool(3 * 1200);
  auto a = std::make_unique<HeldBlocks>(pool, 32);
  HeldBlocks b(pool, 32);
  a->Hold(0, BlockOf(1000, 1));
  a->Hold(1, BlockOf(1000, 2));
  b.Hold(0, BlockOf(1000, 3));
  ASSERT_NE(a->Find(0), nullptr);  // now newer than a's block 1
  b.Hold(1, BlockOf(1000, 4));
  EXPECT_EQ(a->Find(1), nullptr) << "the oldest, though another node's";
  ASSERT_NE(a->Find(0), nullptr);
  EXPECT_EQ(BytesOf(a->Find(0)), ByteVector(1000, 1));
  EXPECT_EQ(BytesOf(b.Find(1)), ByteVector(1000, 4));
  EXPECT_LE(pool.HeldBytes(), 3u * 1200);
  // A block larger than the whole budget is still held while it is the newest.
  EXPECT_EQ(BytesOf(b.Hold(2, BlockOf(10000, 5))), ByteVector(10000, 5));
  EXPECT_NE(b.Find(2), nullptr);
  EXPECT_EQ(a->Find(0), nullptr);
  // A node that goes gives its bytes back.
  a.reset();
  b.KeepOnly(7);
  EXPECT_EQ(pool.HeldBytes(), 0u);
}

TEST(PstBlockPool, ANodeHoldsNoMoreThanItsOwnLimit) {
  BlockPool pool(1 << 20);
  HeldBlocks held(pool, 2);
  for (std::size_t i = 0; i < 5; ++i) held.Hold(i, BlockOf(100, static_cast<std::uint8_t>(i)));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < 5; ++i) kept += held.Find(i) != nullptr;
  EXPECT_EQ(kept, 2u);
  EXPECT_NE(held.Find(4), nullptr) << "the block just read";
  held.Hold(4, BlockOf(100, 9));  // read again: replaced, not held twice
  EXPECT_EQ(BytesOf(held.Find(4)), ByteVector(100, 9));
  held.KeepOnly(4);
  EXPECT_EQ(held.Find(3), nullptr);
  EXPECT_NE(held.Find(4), nullptr);
}

// Nodes on several threads read through one store's pool at once, each making room by dropping
// the others' blocks: the shared list and the count of bytes stay whole, and every block goes
// back once its node lets go.
TEST(PstBlockPool, NodesOnSeveralThreadsShareOnePool) {
  BlockPool pool(20 * 1200);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, t] {
      for (int round = 0; round < 200; ++round) {
        HeldBlocks held(pool, 8);
        for (std::size_t i = 0; i < 12; ++i) {
          held.Hold(i % 9, BlockOf(1000, static_cast<std::uint8_t>(t)));
          held.Find((i + 3) % 9);
          if (i == 7) held.KeepOnly(i % 9);
        }
        HeldBlocks moved = std::move(held);
        moved.Find(2);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pool.HeldBytes(), 0u);
  HeldBlocks after(pool, 4);
  after.Hold(0, BlockOf(1000, 1));
  EXPECT_EQ(BytesOf(after.Find(0)), ByteVector(1000, 1));
}

// A node copied, moved or let go gives its blocks back to the pool of its own store, also when
// that store goes with it.
TEST(PstBlockPool, NodesGiveBackTheirBlocksToTheirOwnStore) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "no sample single-mail.pst";
  std::shared_ptr<const NodeDatabase> one, two;
  ASSERT_EQ(NodeDatabase::Open(path, one), OpenVerdict::kOk);
  ASSERT_EQ(NodeDatabase::Open(path, two), OpenVerdict::kOk);
  auto first = Node::Find(one, 0x21);
  auto second = Node::Find(two, 0x21);
  ASSERT_TRUE(first && second);
  const ByteVector block(first->Block(0).begin(), first->Block(0).end());
  second->Block(0);
  const std::size_t each = one->Pool().HeldBytes();
  EXPECT_GT(each, block.size());
  Node copy = *first;
  EXPECT_EQ(one->Pool().HeldBytes(), each) << "a copy holds nothing until it reads";
  EXPECT_TRUE(std::equal(block.begin(), block.end(), copy.Block(0).begin(), copy.Block(0).end()));
  EXPECT_EQ(one->Pool().HeldBytes(), 2 * each);
  *first = std::move(*second);
  EXPECT_EQ(one->Pool().HeldBytes(), each);
  EXPECT_EQ(two->Pool().HeldBytes(), each);
  // The copy holds the last reference to the first store: assigning over it lets both go.
  std::weak_ptr<const NodeDatabase> gone = one;
  one.reset();
  copy = *first;
  EXPECT_TRUE(gone.expired());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), copy.Block(0).begin(), copy.Block(0).end()));
  first.reset();
  copy = Node(two, 0, 0);
  EXPECT_EQ(two->Pool().HeldBytes(), 0u);
}

// Nodes of one store that read the same block hold the cache's one buffer: a hit copies
// nothing, and the span a node handed out stays whole when the other node lets go.
TEST(PstBlockPool, NodesOfOneStoreShareTheBlocksTheyRead) {
  const auto path = SamplePstFile("single-mail.pst");
  if (path.empty()) TESSALY_SKIP_OR_FAIL() << "no sample single-mail.pst";
  std::shared_ptr<const NodeDatabase> db;
  ASSERT_EQ(NodeDatabase::Open(path, db), OpenVerdict::kOk);
  auto first = Node::Find(db, 0x21);
  auto second = Node::Find(db, 0x21);
  ASSERT_TRUE(first && second);
  const ByteSpan held = first->Block(0);
  const ByteVector bytes(held.begin(), held.end());
  EXPECT_EQ(second->Block(0).data(), held.data()) << "a cache hit must not copy the block";
  const Found<BlockEntry> entry = db->FindBlock(db->FindNode(0x21)->bidData);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(db->SharedReadBlock(*entry).data(), held.data());
  second.reset();
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), held.begin(), held.end()));
  EXPECT_EQ(first->Block(0).data(), held.data()) << "the node still holds its own";
}

}  // namespace
}  // namespace Morwick::platform::pst
