#include "platform/providers/pst/ndb/pst_block_cache.h"

namespace Morwick::platform::pst {

std::optional<ByteVector> BlockCache::Find(std::uint64_t bid) {
  std::lock_guard lock(mutex_);
  auto it = byBid_.find(bid);
  if (it == byBid_.end()) return std::nullopt;
  order_.splice(order_.begin(), order_, it->second);
  return it->second->second;
}

void BlockCache::Add(std::uint64_t bid, const ByteVector& data) {
  std::lock_guard lock(mutex_);
  if (capacity_ == 0 || byBid_.count(bid) != 0) return;
  order_.emplace_front(bid, data);
  byBid_[bid] = order_.begin();
  if (order_.size() > capacity_) {
    byBid_.erase(order_.back().first);
    order_.pop_back();
  }
}

}  // namespace Morwick::platform::pst
