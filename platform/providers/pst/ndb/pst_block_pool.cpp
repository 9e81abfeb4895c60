#include "platform/providers/pst/ndb/pst_block_pool.h"

#include <algorithm>
#include <utility>

namespace Morwick::platform::pst {
namespace {

// What a held block costs beyond its bytes: its slot and its buffer's header.
constexpr std::size_t kHeldOverhead = 128;
// Spare slots kept for nodes to come: more than an export has open at once.
constexpr std::size_t kSpareSlots = 64;

}  // namespace

std::size_t BlockPool::HeldBytes() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void BlockPool::Unlink(Held& held) {
  (held.newer == nullptr ? newest_ : held.newer->older) = held.older;
  (held.older == nullptr ? oldest_ : held.older->newer) = held.newer;
  held.newer = held.older = nullptr;
  --uses_;
}

void BlockPool::PushFront(Held& held) {
  held.newer = nullptr;
  held.older = newest_;
  (newest_ == nullptr ? oldest_ : newest_->newer) = &held;
  newest_ = &held;
  ++uses_;
}

void BlockPool::Drop(Held& held) {
  held_ -= held.bytes;
  Unlink(held);
  held.data.reset();
  held.index = Held::kFree;
  held.used = false;
}

void BlockPool::MakeRoom(const Held& kept) {
  // The block just read stays whatever its size.
  while (held_ > budget_ && uses_ > 1) {
    Held& oldest = *oldest_;
    if (&oldest == &kept || oldest.used) {
      oldest.used = false;
      Unlink(oldest);
      PushFront(oldest);
    } else {
      Drop(oldest);
    }
  }
}

BlockPool::Slots BlockPool::TakeSlots(std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    if (!spare_.empty() && spare_.back().size() == count) {
      Slots slots = std::move(spare_.back());
      spare_.pop_back();
      return slots;
    }
  }
  return Slots(count);
}

void BlockPool::GiveBack(Slots slots) {
  if (spare_.size() < kSpareSlots) spare_.push_back(std::move(slots));
}

HeldBlocks::HeldBlocks(HeldBlocks&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), slots_(std::move(other.slots_)) {}

HeldBlocks& HeldBlocks::operator=(HeldBlocks&& other) noexcept {
  if (this != &other) {
    Detach();
    pool_ = std::exchange(other.pool_, nullptr);
    slots_ = std::move(other.slots_);
  }
  return *this;
}

void HeldBlocks::Attach(BlockPool& pool, std::size_t maxBlocks) {
  Detach();
  slots_ = pool.TakeSlots(std::max<std::size_t>(maxBlocks, 1));
  pool_ = &pool;
}

void HeldBlocks::Detach() {
  if (pool_ == nullptr) return;
  std::lock_guard lock(pool_->mutex_);
  for (BlockPool::Held& held : slots_)
    if (held.index != BlockPool::Held::kFree) pool_->Drop(held);
  pool_->GiveBack(std::move(slots_));
  slots_ = {};
  pool_ = nullptr;
}

BlockPool::Held* HeldBlocks::Slot(std::size_t index) {
  for (BlockPool::Held& held : slots_)
    if (held.index == index) return &held;
  return nullptr;
}

const SharedBlock* HeldBlocks::Find(std::size_t index) {
  if (pool_ == nullptr) return nullptr;
  std::lock_guard lock(pool_->mutex_);
  BlockPool::Held* held = Slot(index);
  if (held == nullptr) return nullptr;
  held->used = true;
  return &held->data;
}

ByteSpan HeldBlocks::Hold(std::size_t index, SharedBlock data) {
  if (pool_ == nullptr) throw CorruptData("no pool to hold the block");
  std::lock_guard lock(pool_->mutex_);
  BlockPool::Held* held = Slot(index);
  if (held != nullptr) pool_->Drop(*held);
  held = Slot(BlockPool::Held::kFree);
  if (held == nullptr) {
    // Full: the block of the lowest index makes room.
    held = &slots_.front();
    for (BlockPool::Held& h : slots_)
      if (h.index < held->index) held = &h;
    pool_->Drop(*held);
  }
  held->index = index;
  held->bytes = data.size() + kHeldOverhead;
  held->data = std::move(data);
  pool_->held_ += held->bytes;
  pool_->PushFront(*held);
  pool_->MakeRoom(*held);
  return held->data.Span();
}

void HeldBlocks::KeepOnly(std::size_t index) {
  if (pool_ == nullptr) return;
  std::lock_guard lock(pool_->mutex_);
  for (BlockPool::Held& held : slots_)
    if (held.index != BlockPool::Held::kFree && held.index != index) pool_->Drop(held);
}

}  // namespace Morwick::platform::pst
