#include "platform/providers/pst/ndb/pst_shared_block.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace Morwick::platform::pst {
namespace {

ByteVector Pattern(std::size_t size, std::uint8_t seed) {
  ByteVector bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
  return bytes;
}

bool Holds(const SharedBlock& block, const ByteVector& bytes) {
  return block.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), block.data());
}

// Buffers come back for reuse once their last owner lets go, never while one still holds them:
// a block the cache dropped must stay whole for the node that read it. Sizes on and around the
// class edges (each filled whole, which a buffer too small for its class would overrun), and
// one larger than any class.
TEST(PstSharedBlock, ABufferIsReusedOnlyOnceNobodyHoldsIt) {
  for (const std::size_t size : {0u, 1u, 511u, 512u, 513u, 4097u, 8176u, 8191u, 8192u, 8193u, 12288u, 12289u,
                                 65535u, 65536u, 65537u, 200000u}) {
    const ByteVector first = Pattern(size, 1);
    SharedBlock held = SharedBlock::Copy(first);
    SharedBlock other = held;
    held.reset();
    // Blocks made and dropped while `other` holds the first must take other buffers.
    for (int round = 0; round < 8; ++round) {
      SharedBlock churn = SharedBlock::Copy(Pattern(size, static_cast<std::uint8_t>(100 + round)));
      if (size > 0) {
        ASSERT_NE(churn.data(), other.data()) << size;
      }
    }
    EXPECT_TRUE(Holds(other, first)) << size;
  }
}

TEST(PstSharedBlock, ShrinkKeepsTheFirstBytesAndRefusesToGrow) {
  const ByteVector stored = Pattern(8192, 3);
  SharedBlock block = SharedBlock::Copy(stored);
  block.Shrink(8176);
  EXPECT_TRUE(Holds(block, ByteVector(stored.begin(), stored.begin() + 8176)));
  EXPECT_THROW(block.Shrink(8177), CorruptData);
  EXPECT_EQ(SharedBlock().size(), 0u);
  EXPECT_TRUE(SharedBlock() == nullptr);
}

// Blocks read on one thread and let go on another, as a store shared by threads does with its
// cache: every block keeps its bytes while held, whichever thread's free list its buffer joins.
TEST(PstSharedBlock, BlocksLetGoOnAnotherThreadKeepTheirBytes) {
  constexpr int kBlocks = 400;
  std::vector<SharedBlock> made;
  for (int i = 0; i < kBlocks; ++i) made.push_back(SharedBlock::Copy(Pattern(512u + 37u * i, static_cast<std::uint8_t>(i))));
  std::vector<SharedBlock> kept(made.begin(), made.begin() + kBlocks / 2);
  std::thread other([&made] {
    made.clear();
    // And reused there.
    for (int i = 0; i < kBlocks; ++i) SharedBlock::Copy(Pattern(512u + 37u * i, 0xEE));
  });
  other.join();
  for (int i = 0; i < kBlocks / 2; ++i)
    ASSERT_TRUE(Holds(kept[i], Pattern(512u + 37u * i, static_cast<std::uint8_t>(i)))) << i;
}

}  // namespace
}  // namespace Morwick::platform::pst
