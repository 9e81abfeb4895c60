// The decoded blocks read last, shared by every node of a store: folder tables, the name map
// and the heaps of open objects are read again and again while a store is walked.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_shared_block.h"
#include "platform/providers/pst/ndb/pst_shared_budget.h"
#include "platform/providers/pst/ndb/pst_spin_lock.h"
#include "platform/providers/pst/ndb/pst_slot_index.h"

namespace Morwick::platform::pst {

// Bounded by the bytes it holds rather than by a count of blocks: a batch of contents rows and
// the messages opened after it touch a few hundred small blocks, while a stream of large
// attachment blocks must not grow it. Its slots are reused as blocks come and go: once it has
// filled, holding another block allocates nothing.
class BlockCache {
 public:
  explicit BlockCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  // Before first use: the budget is split among the logons `logons` counts.
  void ShareWith(std::shared_ptr<const std::atomic<std::size_t>> logons) { maxBytes_.ShareWith(std::move(logons)); }
  // Null when the block is not held.
  SharedBlock Find(std::uint64_t bid);
  void Add(std::uint64_t bid, SharedBlock data);
  std::size_t HeldBytes() const;

 private:
  static constexpr std::uint32_t kNone = SlotIndex::kNone;
  // What a block costs beyond its bytes: its slot, its link in the index and its buffer's
  // header, with room to spare for a small block's share of the index's buckets.
  static constexpr std::size_t kEntryOverhead = 128;
  struct Slot {
    std::uint64_t bid = 0;
    SharedBlock data;
    // The recency list, most recent first; a free slot is linked through `older`.
    std::uint32_t newer = kNone;
    std::uint32_t older = kNone;
  };
  void Unlink(std::uint32_t at);
  void PushFront(std::uint32_t at);
  void DropOldest();

  SharedBudget maxBytes_;
  std::size_t heldBytes_ = 0;
  mutable SpinLock lock_;
  std::vector<Slot> slots_;
  SlotIndex index_;
  std::uint32_t newest_ = kNone;
  std::uint32_t oldest_ = kNone;
  std::uint32_t free_ = kNone;
};

}  // namespace Morwick::platform::pst
