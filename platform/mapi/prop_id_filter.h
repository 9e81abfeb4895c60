// A set of property ids that tells "surely not there" in a few instructions. Lookups by tag
// mostly miss: about half the tags a writer asks of a message are absent from it, and a table
// row skips most of its table's columns. A "may be there" can be wrong, so the caller then
// looks the id up for real.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform {

class PropIdFilter {
 public:
  void Add(ULONG propId) { bits_[Slot(propId) / 64] |= std::uint64_t{1} << (Slot(propId) % 64); }
  bool MayHold(ULONG propId) const { return ((bits_[Slot(propId) / 64] >> (Slot(propId) % 64)) & 1) != 0; }
  void Clear() { bits_ = {}; }

 private:
  // Fibonacci hashing of the 16-bit id: the runs of neighbouring ids that properties come in
  // spread over the whole set instead of sharing a few bits.
  static std::size_t Slot(ULONG propId) { return (((propId & 0xFFFF) * 40503u) & 0xFFFF) >> 8; }
  // 256 bits: a message's forty-odd ids fill about a sixth of them.
  std::array<std::uint64_t, 4> bits_{};
};

}  // namespace Morwick::platform
