// Whether the bytes of a heap-on-node block hold together as a heap page: what lets a block
// whose checksum failed still serve its allocations.
#pragma once

#include <cstddef>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// Block `index` of a heap: the header its place calls for (the heap's own on the first block,
// a bitmap header on every 128th from the eighth, the short one elsewhere), then allocations
// in order, then a page map that fits the block and names no allocation outside it.
bool SoundHeapPage(ByteSpan block, std::size_t index);

}  // namespace Morwick::platform::pst
