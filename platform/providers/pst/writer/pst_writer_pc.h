// The property context of an object being written: its properties in a B-tree on its heap,
// values too large for the heap in subnodes of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/mapi/mapi_types.h"
#include "platform/providers/pst/writer/pst_writer_heap.h"

namespace Morwick::platform::pst {

// A binary value written from a source in pieces, so that attachments of any size never sit
// in memory whole. `read` fills `out` with the bytes at `offset`.
struct LargeValue {
  std::uint64_t size = 0;
  std::function<void(std::uint64_t offset, std::span<std::uint8_t> out)> read;
};

struct PcProp {
  ULONG tag = 0;
  ByteVector bytes;                    // as EncodePropValue gives them
  std::shared_ptr<const LargeValue> large;  // instead of bytes, for PT_BINARY values
};

// A value kept outside the heap, added to `subnodes`; its subnode id.
std::uint32_t WriteValueSubnode(NdbWriter& ndb, const PcProp& prop, SubnodeList& subnodes);

// The node's data (its heap); large values are added to `subnodes`.
std::uint64_t WritePropertyContext(NdbWriter& ndb, std::vector<PcProp> props, SubnodeList& subnodes);

// The subnode id type of values and rows kept outside a heap.
inline constexpr std::uint32_t kNidTypeLtp = 0x1F;

}  // namespace Morwick::platform::pst
