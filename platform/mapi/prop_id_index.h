// Where a bag keeps the value of a property id, told in a few instructions for most ids. Every
// asked tag of every answer is looked up, about half of them absent: a halving search through a
// message's hundred-odd values costs some seventy instructions a lookup, a slot read about ten.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform {

class PropIdIndex {
 public:
  // What a slot tells of an id.
  enum class Answer : std::uint8_t { kAbsent, kAt, kSearch };

  // The value of `propId` sits at `position`. A slot that two ids share, or a position past
  // what a slot holds, sends its lookups to the caller's search.
  void Add(ULONG propId, std::size_t position) {
    std::uint8_t& slot = slots_[Slot(propId)];
    slot = slot == kEmpty && position < kSearch ? static_cast<std::uint8_t>(position + 1) : kSearch;
  }
  // The value of `propId`, added before, now sits at `position`.
  void Moved(ULONG propId, std::size_t position) {
    std::uint8_t& slot = slots_[Slot(propId)];
    if (slot != kSearch) slot = position < kSearch ? static_cast<std::uint8_t>(position + 1) : kSearch;
  }
  // kAt with `*position` set when the id can only be there (the caller still compares the id
  // found there), kSearch when the caller must search.
  Answer Find(ULONG propId, std::size_t* position) const {
    const std::uint8_t slot = slots_[Slot(propId)];
    if (slot == kEmpty) return Answer::kAbsent;
    if (slot == kSearch) return Answer::kSearch;
    *position = slot - 1u;
    return Answer::kAt;
  }
  void Clear() { slots_ = {}; }

 private:
  static constexpr std::uint8_t kEmpty = 0;
  static constexpr std::uint8_t kSearch = 0xFF;
  // Fibonacci hashing of the 16-bit id: the runs of neighbouring ids that properties come in
  // spread over the whole table instead of sharing a few slots.
  static std::size_t Slot(ULONG propId) { return (((propId & 0xFFFF) * 40503u) & 0xFFFF) >> (16 - kSlotBits); }
  // 128 slots: a table row's few ids seldom share one; a message's hundred-odd often do, and
  // then take the search, but the slots are cleared for every row a table reads.
  static constexpr unsigned kSlotBits = 7;
  std::array<std::uint8_t, std::size_t{1} << kSlotBits> slots_{};
};

}  // namespace Morwick::platform
