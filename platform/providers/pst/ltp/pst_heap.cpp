#include "platform/providers/pst/ltp/pst_heap.h"

#include "platform/providers/pst/ltp/pst_heap_page.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kHeapSignature = 0xEC;

// Above the five type bits a HID holds the allocation's index in its block, then the block's
// index in the node: 11 and 16 bits, or 14 and 13 bits in 4 KiB-page files, whose larger
// blocks hold more allocations.
struct HidParts {
  std::size_t index;
  std::size_t blockIndex;
};

HidParts SplitHid(std::uint32_t hid, bool largePages) {
  const unsigned indexBits = largePages ? 14 : 11;
  return {(hid >> 5) & ((1u << indexBits) - 1), hid >> (5 + indexBits)};
}

}  // namespace

Heap::Heap(Node&& node) : node_(std::move(node)) {
  if (node_.BlockCount() == 0) throw CorruptData("heap without data");
  first_ = node_.SharedBlockCheckedBy(0, SoundHeapPage);
  largePages_ = node_.Database()->GetHeader().HasLargePages();
  const ByteSpan first = first_.Span();
  if (Le8(first, 2) != kHeapSignature) throw CorruptData("not a heap");
  const std::uint8_t client = Le8(first, 3);
  if (client != 0x7C && client != 0xB5 && client != 0xBC) throw CorruptData("heap of an unknown client");
  client_ = static_cast<HeapClient>(client);
  userRoot_ = Le32(first, 4);
}

ByteVector Heap::Item(std::uint32_t hid) const {
  const ByteSpan item = ItemView(hid);
  return ByteVector(item.begin(), item.end());
}

ByteSpan Heap::ItemView(std::uint32_t hid) const {
  if (hid == 0) return {};
  if (!IsHeapId(hid)) throw CorruptData("not a heap id");
  const auto [index, blockIndex] = SplitHid(hid, largePages_);
  const ByteSpan block = blockIndex == 0 ? first_.Span() : node_.BlockCheckedBy(blockIndex, SoundHeapPage);
  const std::size_t map = Le16(block, 0);
  const std::size_t count = Le16(block, map);
  if (index == 0 || index > count) throw CorruptData("heap id outside its page");
  // The allocation's start and the next one's, side by side in the map: checked at once, as
  // fields of a span of a size known here.
  const std::size_t at = map + 4 + 2 * (index - 1);
  CheckRange(block, at, 4, "field outside its structure");
  const std::span<const std::uint8_t, 4> bounds(block.data() + at, 4);
  const std::size_t begin = Le16(bounds, 0);
  const std::size_t end = Le16(bounds, 2);
  if (begin > end || end > map) throw CorruptData("heap allocation out of bounds");
  return SubSpan(block, begin, end - begin);
}

}  // namespace Morwick::platform::pst
