#include "platform/providers/pst/ndb/pst_block_pool.h"

namespace Morwick::platform::pst {
namespace {

// What a held block costs beyond its bytes: its map and list nodes.
constexpr std::size_t kHeldOverhead = 128;

}  // namespace

std::size_t BlockPool::HeldBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void BlockPool::Drop(Uses::iterator use) {
  held_ -= use->bytes;
  use->owner->blocks_.erase(use->index);
  uses_.erase(use);
}

HeldBlocks::~HeldBlocks() {
  std::lock_guard lock(pool_.mutex_);
  while (!blocks_.empty()) pool_.Drop(blocks_.begin()->second.use);
}

const ByteVector* HeldBlocks::Find(std::size_t index) {
  std::lock_guard lock(pool_.mutex_);
  auto it = blocks_.find(index);
  if (it == blocks_.end()) return nullptr;
  it->second.use->used = true;
  return it->second.data.get();
}

const ByteVector& HeldBlocks::Hold(std::size_t index, SharedBlock data) {
  std::lock_guard lock(pool_.mutex_);
  if (auto it = blocks_.find(index); it != blocks_.end()) pool_.Drop(it->second.use);
  if (blocks_.size() >= maxBlocks_) pool_.Drop(blocks_.begin()->second.use);
  const std::size_t bytes = data->size() + kHeldOverhead;
  pool_.uses_.push_front({this, index, bytes});
  pool_.held_ += bytes;
  Held& held = blocks_[index];
  held.data = std::move(data);
  held.use = pool_.uses_.begin();
  // The block just read stays whatever its size.
  while (pool_.held_ > pool_.budget_ && pool_.uses_.size() > 1) {
    const auto oldest = std::prev(pool_.uses_.end());
    if (oldest == held.use || oldest->used) {
      oldest->used = false;
      pool_.uses_.splice(pool_.uses_.begin(), pool_.uses_, oldest);
    } else {
      pool_.Drop(oldest);
    }
  }
  return *held.data;
}

void HeldBlocks::KeepOnly(std::size_t index) {
  std::lock_guard lock(pool_.mutex_);
  for (auto it = blocks_.begin(); it != blocks_.end();) {
    auto next = std::next(it);
    if (it->first != index) pool_.Drop(it->second.use);
    it = next;
  }
}

}  // namespace Morwick::platform::pst
