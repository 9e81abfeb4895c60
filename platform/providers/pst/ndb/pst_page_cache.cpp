/*
 * Keeps pages in slots found by file offset; a miss takes a new slot while the budget allows, and
 * after that reuses one chosen by a clock hand.
 */
#include "platform/providers/pst/ndb/pst_page_cache.h"

namespace Morwick::platform::pst {

CachedPage* PageCache::Find(std::uint64_t ib) {
  const std::uint32_t at = slotOf_.Find(ib);
  if (at == SlotIndex::kNone) return nullptr;
  Slot& slot = slots_[at];
  slot.referenced = true;
  return &slot.page;
}

CachedPage& PageCache::Insert(std::uint64_t ib, CachedPage page) {
  CachedPage& slot = Claim(ib);
  slot = std::move(page);
  return slot;
}

CachedPage& PageCache::Claim(std::uint64_t ib) {
  std::size_t at = slots_.size();
  if (at < capacity_.Get()) {
    slots_.emplace_back();
  } else {
    at = Victim();
    // The old offset leaves the index before the slot's ib is overwritten, or it would lead to the
    // new page.
    slotOf_.Erase(slots_[at].ib);
  }
  Slot& slot = slots_[at];
  slot.ib = ib;
  slot.referenced = false;
  slotOf_.Insert(ib, static_cast<std::uint32_t>(at));
  return slot.page;
}

std::size_t PageCache::Victim() {
  // Ends within one round plus a slot, since each page passed over loses its mark.
  for (;;) {
    Slot& slot = slots_[hand_];
    const std::size_t at = hand_;
    hand_ = (hand_ + 1) % slots_.size();
    if (!slot.referenced) return at;
    slot.referenced = false;
  }
}

}  // namespace Morwick::platform::pst
