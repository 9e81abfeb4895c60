// The decoded blocks that the open nodes of one store hold, under one budget: a node keeps the
// blocks it reads, for the spans it hands out, until the store's nodes together have read that
// many bytes of blocks since. A node holds the store cache's own buffer, not a copy of it. An
// export holds a table open for each folder, and a store of a thousand folders would otherwise
// keep each table's last blocks until the end.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

#include "platform/providers/pst/ndb/pst_shared_block.h"
#include "platform/providers/pst/ndb/pst_shared_budget.h"
#include "platform/providers/pst/ndb/pst_spin_lock.h"

namespace Morwick::platform::pst {

class HeldBlocks;

class BlockPool {
 public:
  explicit BlockPool(std::size_t budget) : budget_(budget) {}
  // Before first use: the budget is split among the logons `logons` counts.
  void ShareWith(std::shared_ptr<const std::atomic<std::size_t>> logons) { budget_.ShareWith(std::move(logons)); }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  std::size_t HeldBytes() const;

 private:
  friend class HeldBlocks;
  // One block a node holds, in the slots of that node, and in the pool's recency list.
  struct Held {
    static constexpr std::size_t kFree = SIZE_MAX;
    std::size_t index = kFree;
    SharedBlock data;
    std::size_t bytes = 0;
    // Asked for since it last passed the end of the list: spared once.
    bool used = false;
    Held* newer = nullptr;
    Held* older = nullptr;
  };
  using Slots = std::vector<Held>;

  void Drop(Held& held);
  void PushFront(Held& held);
  void Unlink(Held& held);
  // The oldest blocks of any node make room, but never `kept`.
  void MakeRoom(const Held& kept);
  // Slots for a node of up to `count` blocks, from those nodes gone before gave back: an
  // export opens and lets go of a few nodes for each message. Under lock_, as GiveBack.
  Slots TakeSlots(std::size_t count);
  void GiveBack(Slots slots);

  SharedBudget budget_;
  std::size_t held_ = 0;
  std::size_t uses_ = 0;
  mutable SpinLock lock_;
  Held* newest_ = nullptr;
  Held* oldest_ = nullptr;
  std::vector<Slots> spare_;
};

// One node's blocks, by their index in the node's stream. Its slots stay where they are while
// it is moved: the pool's list points into them.
class HeldBlocks {
 public:
  // Holds nothing until Attach.
  HeldBlocks() = default;
  HeldBlocks(BlockPool& pool, std::size_t maxBlocks) { Attach(pool, maxBlocks); }
  ~HeldBlocks() { Detach(); }
  HeldBlocks(const HeldBlocks&) = delete;
  HeldBlocks& operator=(const HeldBlocks&) = delete;
  HeldBlocks(HeldBlocks&& other) noexcept;
  HeldBlocks& operator=(HeldBlocks&& other) noexcept;

  bool Attached() const { return pool_ != nullptr; }
  void Attach(BlockPool& pool, std::size_t maxBlocks);
  // Lets go of every block and of the pool.
  void Detach() {
    if (!slots_.empty()) GiveBackSlots();
    pool_ = nullptr;
  }

  // The block held under `index`, or null.
  const SharedBlock* Find(std::size_t index);
  // Holds `data` under `index`; the pool's oldest blocks, of any node, make room.
  ByteSpan Hold(std::size_t index, SharedBlock data);
  // Lets go of every block but `index`.
  void KeepOnly(std::size_t index);

 private:
  // The slots handed out since Attach, from the front: most nodes hold a block or two, and
  // searches look at those alone.
  std::span<BlockPool::Held> Touched() { return {slots_.data(), touched_}; }
  BlockPool::Held* Slot(std::size_t index) {
    for (BlockPool::Held& held : Touched())
      if (held.index == index) return &held;
    return nullptr;
  }
  BlockPool::Held& FreeSlot();
  void GiveBackSlots();

  BlockPool* pool_ = nullptr;
  std::size_t maxBlocks_ = 0;
  // Taken at the first block held: most nodes attached are never read.
  BlockPool::Slots slots_;
  // Changed by the owner's thread alone, so that the owner may read it unlocked.
  std::size_t touched_ = 0;
};

}  // namespace Morwick::platform::pst
