#include "platform/providers/pst/ndb/pst_page_cache.h"

#include <gtest/gtest.h>

#include <map>

namespace Morwick::platform::pst {
namespace {

CachedPage PageNamed(std::uint64_t ib) {
  CachedPage page;
  page.bytes = ByteVector(8, static_cast<std::uint8_t>(ib));
  return page;
}

// Whatever it evicts, the cache answers each offset with that offset's page, reads a page it
// holds no more than once, and never holds more than its capacity.
TEST(PstPageCache, AnswersEachOffsetWithItsOwnPage) {
  PageCache cache(4);
  std::map<std::uint64_t, int> reads;
  auto get = [&](std::uint64_t ib) {
    return cache.Get(ib, [&] {
      ++reads[ib];
      return PageNamed(ib);
    }).bytes;
  };
  // A hot page among a stream of cold ones stays.
  for (std::uint64_t cold = 10; cold < 40; ++cold) {
    EXPECT_EQ(get(1), PageNamed(1).bytes);
    EXPECT_EQ(get(cold), PageNamed(cold).bytes);
  }
  EXPECT_EQ(reads[1], 1);
  for (std::uint64_t cold = 10; cold < 40; ++cold) EXPECT_EQ(reads[cold], 1) << cold;
  // Of thirty pages met since, no more than the four slots can still be held.
  int again = 0;
  for (std::uint64_t cold = 10; cold < 40; ++cold) {
    const int before = reads[cold];
    get(cold);
    again += reads[cold] - before;
  }
  EXPECT_GE(again, 30 - 4);
}

TEST(PstPageCache, AReadThatFailsLeavesNothingBehind) {
  PageCache cache(2);
  cache.Get(1, [] { return PageNamed(1); });
  EXPECT_THROW(cache.Get(2, []() -> CachedPage { throw CorruptData("page checksum mismatch"); }), CorruptData);
  int reads = 0;
  const ByteVector second = cache.Get(2, [&] {
    ++reads;
    return PageNamed(2);
  }).bytes;
  EXPECT_EQ(second, PageNamed(2).bytes);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(cache.Get(1, [] { return PageNamed(99); }).bytes, PageNamed(1).bytes);
}

}  // namespace
}  // namespace Morwick::platform::pst
