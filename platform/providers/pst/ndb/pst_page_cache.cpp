#include "platform/providers/pst/ndb/pst_page_cache.h"

namespace Morwick::platform::pst {

CachedPage* PageCache::Find(std::uint64_t ib) {
  auto it = slotOf_.find(ib);
  if (it == slotOf_.end()) return nullptr;
  Slot& slot = slots_[it->second];
  slot.referenced = true;
  return &slot.page;
}

CachedPage& PageCache::Insert(std::uint64_t ib, CachedPage page) {
  std::size_t at = slots_.size();
  if (at < capacity_) {
    slots_.emplace_back();
  } else {
    at = Victim();
    slotOf_.erase(slots_[at].ib);
  }
  Slot& slot = slots_[at];
  slot.ib = ib;
  slot.referenced = false;
  slot.page = std::move(page);
  slotOf_[ib] = at;
  return slot.page;
}

std::size_t PageCache::Victim() {
  for (;;) {
    Slot& slot = slots_[hand_];
    const std::size_t at = hand_;
    hand_ = (hand_ + 1) % slots_.size();
    if (!slot.referenced) return at;
    slot.referenced = false;
  }
}

}  // namespace Morwick::platform::pst
