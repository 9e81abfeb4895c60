/*
 * Keeps decoded blocks in a vector of slots, linked by slot number into a recency list. A hit
 * moves its slot to the front; an addition drops slots from the old end until the new block fits,
 * then fills a freed slot or grows the vector. The private helpers run under the lock their caller
 * took.
 */
#include "platform/providers/pst/ndb/pst_block_cache.h"

namespace Morwick::platform::pst {

void BlockCache::Unlink(std::uint32_t at) {
  Slot& slot = slots_[at];
  (slot.newer == kNone ? newest_ : slots_[slot.newer].older) = slot.older;
  (slot.older == kNone ? oldest_ : slots_[slot.older].newer) = slot.newer;
  slot.newer = slot.older = kNone;
}

void BlockCache::PushFront(std::uint32_t at) {
  Slot& slot = slots_[at];
  slot.newer = kNone;
  slot.older = newest_;
  (newest_ == kNone ? oldest_ : slots_[newest_].newer) = at;
  newest_ = at;
}

SharedBlock BlockCache::Find(std::uint64_t bid) {
  std::lock_guard lock(lock_);
  const std::uint32_t at = index_.Find(bid);
  if (at == kNone) return nullptr;
  if (at != newest_) {
    Unlink(at);
    PushFront(at);
  }
  return slots_[at].data;
}

void BlockCache::DropOldest() {
  const std::uint32_t at = oldest_;
  Slot& slot = slots_[at];
  heldBytes_ -= slot.data.size() + kEntryOverhead;
  index_.Erase(slot.bid);
  // Must precede the write to `older` below, since unlinking reads both links.
  Unlink(at);
  slot.data.reset();
  slot.older = free_;
  free_ = at;
}

void BlockCache::Add(std::uint64_t bid, SharedBlock data) {
  const std::size_t cost = data.size() + kEntryOverhead;
  const std::size_t maxBytes = maxBytes_.Get();
  std::lock_guard lock(lock_);
  // As cost is at most maxBytes, the loop below ends at the latest with an empty list and
  // heldBytes_ at 0.
  if (cost > maxBytes || index_.Find(bid) != kNone) return;
  while (heldBytes_ + cost > maxBytes) DropOldest();
  std::uint32_t at = free_;
  if (at != kNone) {
    free_ = slots_[at].older;
  } else {
    at = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  slots_[at].bid = bid;
  slots_[at].data = std::move(data);
  PushFront(at);
  index_.Insert(bid, at);
  heldBytes_ += cost;
}

std::size_t BlockCache::HeldBytes() const {
  std::lock_guard lock(lock_);
  return heldBytes_;
}

}  // namespace Morwick::platform::pst
