#include "platform/providers/pst/ndb/pst_block_cache.h"

namespace Morwick::platform::pst {

SharedBlock BlockCache::Find(std::uint64_t bid) {
  std::lock_guard lock(mutex_);
  auto it = byBid_.find(bid);
  if (it == byBid_.end()) return nullptr;
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void BlockCache::Add(std::uint64_t bid, SharedBlock data) {
  const std::size_t cost = data->size() + kEntryOverhead;
  std::lock_guard lock(mutex_);
  if (cost > maxBytes_ || byBid_.count(bid) != 0) return;
  order_.emplace_front(bid, std::move(data));
  byBid_[bid] = order_.begin();
  heldBytes_ += cost;
  while (heldBytes_ > maxBytes_) {
    heldBytes_ -= order_.back().second->size() + kEntryOverhead;
    byBid_.erase(order_.back().first);
    order_.pop_back();
  }
}

std::size_t BlockCache::HeldBytes() const {
  std::lock_guard lock(mutex_);
  return heldBytes_;
}

}  // namespace Morwick::platform::pst
