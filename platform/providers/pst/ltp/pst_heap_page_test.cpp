// Which heap blocks a failed checksum leaves readable: only those whose layout still holds.
#include <gtest/gtest.h>

#include <functional>

#include "platform/providers/pst/ltp/pst_heap_page.h"

namespace Morwick::platform::pst {
namespace {

// A heap block as the format lays it out: header, allocations, page map at the end.
ByteVector PageOf(std::size_t header, const std::vector<std::size_t>& sizes) {
  ByteVector block(header, 0);
  // The header size alone decides whether signature and client are written, as only the first
  // block has 12 bytes.
  if (header == 12) {
    block[2] = 0xEC;
    block[3] = 0xBC;
  }
  std::vector<std::uint16_t> starts{static_cast<std::uint16_t>(header)};
  for (std::size_t size : sizes) {
    block.insert(block.end(), size, 0x41);
    starts.push_back(static_cast<std::uint16_t>(block.size()));
  }
  // The padding byte belongs to no allocation: sizes 8, 30, 5 and 16 after a 12-byte header end at
  // 71, and the map starts at 72.
  if (block.size() % 2 != 0) block.push_back(0);
  Put16(block.data(), static_cast<std::uint16_t>(block.size()));
  const std::size_t map = block.size();
  block.resize(map + 4 + 2 * starts.size());
  Put16(block.data() + map, static_cast<std::uint16_t>(sizes.size()));
  for (std::size_t i = 0; i < starts.size(); ++i) Put16(block.data() + map + 4 + 2 * i, starts[i]);
  return block;
}

std::size_t MapOf(const ByteVector& block) { return block[0] | (block[1] << 8); }

TEST(PstHeapPage, OnlyALayoutThatHoldsPasses) {
  // Index and header are separate so that a page can be laid out for one place and checked as
  // another.
  struct Case {
    const char* name;
    std::size_t index;
    std::size_t header;
    std::function<void(ByteVector&)> spoil;
    bool sound;
  };
  const auto none = [](ByteVector&) {};
  // With the 12-byte header, the map at 72 holds the offsets 12, 20, 50, 55 and 71. Adding 9 to
  // the count asks for 14 offsets where 5 are stored. Flipping 0x08 in byte 7 of the map turns 20
  // into 2068, above the 50 that follows. Adding 0x40 to byte 12 moves the last end from 71 to
  // 135, past the map.
  const Case cases[] = {
      {"first block", 0, 12, none, true},
      {"later block", 1, 2, none, true},
      {"bitmap block", 8, 66, none, true},
      {"bitmap block again", 136, 66, none, true},
      {"a byte flipped inside an allocation", 0, 12, [](ByteVector& b) { b[20] ^= 0x10; }, true},
      {"first block without the heap signature", 0, 12, [](ByteVector& b) { b[2] ^= 0x01; }, false},
      {"first block of an unknown client", 0, 12, [](ByteVector& b) { b[3] = 0x7D; }, false},
      {"later block laid out as a bitmap block", 1, 66, none, false},
      {"bitmap block laid out as a later block", 8, 2, none, false},
      {"page map past the end", 0, 12, [](ByteVector& b) { b[1] ^= 0x40; }, false},
      {"page map inside the header", 0, 12, [](ByteVector& b) { Put16(b, 0, 4); }, false},
      {"more allocations than the map holds", 0, 12, [](ByteVector& b) { b[MapOf(b)] += 9; }, false},
      {"more freed than allocated", 0, 12, [](ByteVector& b) { b[MapOf(b) + 2] = 7; }, false},
      {"first allocation moved", 0, 12, [](ByteVector& b) { b[MapOf(b) + 4] ^= 0x02; }, false},
      {"allocations out of order", 0, 12, [](ByteVector& b) { b[MapOf(b) + 7] ^= 0x08; }, false},
      {"last allocation over the map", 0, 12, [](ByteVector& b) { b[MapOf(b) + 12] += 0x40; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, since `spoil` changes it in place.
    ByteVector block = PageOf(c.header, {8, 30, 5, 16});
    c.spoil(block);
    EXPECT_EQ(SoundHeapPage(block, c.index), c.sound);
  }
  EXPECT_FALSE(SoundHeapPage(ByteVector(3, 0), 1)) << "shorter than any header";
  // The single offset, 12, is both the first start and the last end, and equals the map's
  // position.
  EXPECT_TRUE(SoundHeapPage(PageOf(12, {}), 0)) << "a heap without allocations";
}

}  // namespace
}  // namespace Morwick::platform::pst
