#include "platform/providers/pst/ndb/pst_block_cache.h"

#include <gtest/gtest.h>

namespace Morwick::platform::pst {
namespace {

SharedBlock Block(std::size_t size, std::uint8_t fill) { return SharedBlock::Copy(ByteVector(size, fill)); }

// However the blocks come, the cache holds no more than its bound, keeps the blocks used last
// and answers each with its own bytes.
TEST(PstBlockCache, StaysWithinItsBytesAndKeepsTheBlocksUsedLast) {
  BlockCache cache(64 * 1024);
  for (std::uint64_t bid = 4; bid < 4 + 4 * 200; bid += 4) {
    cache.Add(bid, Block(bid % 3 == 0 ? 8176 : 2400, static_cast<std::uint8_t>(bid)));
    ASSERT_LE(cache.HeldBytes(), 64u * 1024u);
    // The first block, used again after every addition, is never the one dropped.
    ASSERT_TRUE(cache.Find(4) != nullptr) << bid;
  }
  const auto last = cache.Find(4 + 4 * 199);
  ASSERT_TRUE(last != nullptr);
  const ByteVector expected(((4 + 4 * 199) % 3 == 0) ? 8176 : 2400, static_cast<std::uint8_t>(4 + 4 * 199));
  EXPECT_EQ(ByteVector(last.data(), last.data() + last.size()), expected);
  EXPECT_FALSE(cache.Find(8) != nullptr);
}

TEST(PstBlockCache, ABlockLargerThanTheBoundIsNotKept) {
  BlockCache cache(4096);
  cache.Add(4, Block(1000, 1));
  cache.Add(8, Block(8192, 2));
  EXPECT_FALSE(cache.Find(8) != nullptr);
  EXPECT_TRUE(cache.Find(4) != nullptr) << "the large block must not push the small one out";
  BlockCache none(0);
  none.Add(4, Block(1, 1));
  EXPECT_FALSE(none.Find(4) != nullptr);
  EXPECT_EQ(none.HeldBytes(), 0u);
}

}  // namespace
}  // namespace Morwick::platform::pst
