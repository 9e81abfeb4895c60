/*
 * Keeps the blocks of many nodes under one byte budget, in a recency list that points straight
 * into each node's slots. Holding a block takes slots from the pool on first use, counts the
 * block's bytes, then drops old blocks of whichever node until the budget is met. Finding a block
 * only marks it; the list is reordered later, when room is made. The pool's private methods rely
 * on the calling node having taken the pool's lock.
 */
#include "platform/providers/pst/ndb/pst_block_pool.h"

#include <algorithm>
#include <utility>

namespace Morwick::platform::pst {
namespace {

// What a held block costs beyond its bytes: its slot and its buffer's header.
constexpr std::size_t kHeldOverhead = 128;
// Spare slots kept for nodes to come: more than an export has open at once, a table's batch
// of parsed messages (128) and the nodes around them, which all go at once.
constexpr std::size_t kSpareSlots = 160;

}  // namespace

std::size_t BlockPool::HeldBytes() const {
  std::lock_guard lock(lock_);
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
  const std::size_t budget = budget_.Get();
  // A marked or kept block moves to the front with its mark cleared, so a later pass can drop it
  // and the loop ends. With a budget of 3600, four blocks of 1000 bytes count 4512; one drop
  // leaves 3384.
  while (held_ > budget && uses_ > 1) {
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
  // Only the last spare is looked at; another size means a fresh allocation.
  if (!spare_.empty() && spare_.back().size() == count) {
    Slots slots = std::move(spare_.back());
    spare_.pop_back();
    return slots;
  }
  return Slots(count);
}

void BlockPool::GiveBack(Slots slots) {
  if (spare_.size() < kSpareSlots) spare_.push_back(std::move(slots));
}

// Moving the vector keeps its buffer, so the pool's pointers to the slots stay valid.
HeldBlocks::HeldBlocks(HeldBlocks&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)), maxBlocks_(other.maxBlocks_), slots_(std::move(other.slots_)),
      touched_(std::exchange(other.touched_, 0)) {}

HeldBlocks& HeldBlocks::operator=(HeldBlocks&& other) noexcept {
  if (this != &other) {
    // The old slots must leave their pool's list before the vector holding them is replaced.
    Detach();
    pool_ = std::exchange(other.pool_, nullptr);
    maxBlocks_ = other.maxBlocks_;
    slots_ = std::move(other.slots_);
    touched_ = std::exchange(other.touched_, 0);
  }
  return *this;
}

void HeldBlocks::Attach(BlockPool& pool, std::size_t maxBlocks) {
  Detach();
  pool_ = &pool;
  // At least one, as FreeSlot takes the front slot when all are full.
  maxBlocks_ = std::max<std::size_t>(maxBlocks, 1);
}

void HeldBlocks::GiveBackSlots() {
  std::lock_guard lock(pool_->lock_);
  // Dropping first means spare slots are all free and unlinked when another node takes them.
  for (BlockPool::Held& held : Touched())
    if (held.index != BlockPool::Held::kFree) pool_->Drop(held);
  pool_->GiveBack(std::move(slots_));
  slots_ = {};
  touched_ = 0;
}

BlockPool::Held& HeldBlocks::FreeSlot() {
  if (BlockPool::Held* free = Slot(BlockPool::Held::kFree)) return *free;
  if (touched_ < slots_.size()) return slots_[touched_++];
  // Full: the block of the lowest index makes room.
  BlockPool::Held* lowest = &slots_.front();
  // With two slots holding indexes 3 and 4, a block for index 5 replaces 3.
  for (BlockPool::Held& held : slots_)
    if (held.index < lowest->index) lowest = &held;
  pool_->Drop(*lowest);
  return *lowest;
}

const SharedBlock* HeldBlocks::Find(std::size_t index) {
  if (pool_ == nullptr || touched_ == 0) return nullptr;
  std::lock_guard lock(pool_->lock_);
  BlockPool::Held* held = Slot(index);
  if (held == nullptr) return nullptr;
  held->used = true;
  return &held->data;
}

ByteSpan HeldBlocks::Hold(std::size_t index, SharedBlock data) {
  if (pool_ == nullptr) throw CorruptData("no pool to hold the block");
  std::lock_guard lock(pool_->lock_);
  if (slots_.empty()) slots_ = pool_->TakeSlots(maxBlocks_);
  BlockPool::Held* held = Slot(index);
  // Dropped first, so the same index is never held or counted twice.
  if (held != nullptr) pool_->Drop(*held);
  held = &FreeSlot();
  held->index = index;
  held->bytes = data.size() + kHeldOverhead;
  held->data = std::move(data);
  pool_->held_ += held->bytes;
  // Linked before making room, because MakeRoom counts the kept block among uses_.
  pool_->PushFront(*held);
  pool_->MakeRoom(*held);
  return held->data.Span();
}

void HeldBlocks::KeepOnly(std::size_t index) {
  if (pool_ == nullptr || touched_ == 0) return;
  std::lock_guard lock(pool_->lock_);
  for (BlockPool::Held& held : Touched())
    if (held.index != BlockPool::Held::kFree && held.index != index) pool_->Drop(held);
}

}  // namespace Morwick::platform::pst
