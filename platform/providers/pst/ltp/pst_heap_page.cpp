/*
 * Tests a heap block from the outside in, header, map position, map size, then offsets, so that
 * each read stays within bounds an earlier test has established.
 */
#include "platform/providers/pst/ltp/pst_heap_page.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kHeapSignature = 0xEC;
constexpr std::size_t kHeapHeader = 12, kPageHeader = 2, kBitmapHeader = 66;
constexpr std::size_t kBitmapFirst = 8, kBitmapInterval = 128;

std::size_t HeaderSize(std::size_t index) {
  if (index == 0) return kHeapHeader;
  // Blocks 8, 136 and 264 take the bitmap header: 136 - 8 is exactly 128.
  return index >= kBitmapFirst && (index - kBitmapFirst) % kBitmapInterval == 0 ? kBitmapHeader : kPageHeader;
}

bool KnownClient(std::uint8_t client) { return client == 0x7C || client == 0xB5 || client == 0xBC; }

}  // namespace

bool SoundHeapPage(ByteSpan block, std::size_t index) {
  const std::size_t header = HeaderSize(index);
  if (block.size() < header + 4) return false;
  if (index == 0 && (block[2] != kHeapSignature || !KnownClient(block[3]))) return false;
  const std::size_t map = Le16(block, 0);
  if (map < header || map + 4 > block.size()) return false;
  const std::size_t count = Le16(block, map);
  const std::size_t freed = Le16(block, map + 2);
  // The map holds one offset more than the count, the last allocation's end: 4 allocations need 4
  // + 10 bytes.
  if (freed > count || map + 4 + 2 * (count + 1) > block.size()) return false;
  std::size_t previous = Le16(block, map + 4);
  if (previous != header) return false;
  for (std::size_t i = 1; i <= count; ++i) {
    const std::size_t end = Le16(block, map + 4 + 2 * i);
    // Equal offsets pass: they bound an empty allocation.
    if (end < previous) return false;
    previous = end;
  }
  return previous <= map;
}

}  // namespace Morwick::platform::pst
