// DEFLATE, as the 4 KiB-page variant stores compressed blocks: a zlib stream per block.
#pragma once

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// The zlib stream `stored` inflated; CorruptData unless it is a whole, sound stream of exactly
// `size` bytes. Never writes past `size` bytes, whatever the stream claims.
ByteVector InflateBlock(ByteSpan stored, std::size_t size);
// The same into `out`, which takes exactly the stream's size.
void InflateBlockInto(ByteSpan stored, std::span<std::uint8_t> out);

}  // namespace Morwick::platform::pst
