// The decoded blocks that the open nodes of one store hold, under one budget: a node keeps the
// blocks it reads, for the spans it hands out, until the store's nodes together have read that
// many bytes of blocks since. A node holds the store cache's own buffer, not a copy of it. An export holds a table open for each folder, and a store of a
// thousand folders would otherwise keep each table's last blocks until the end.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <mutex>

#include "platform/providers/pst/ndb/pst_block_cache.h"

namespace Morwick::platform::pst {

class HeldBlocks;

class BlockPool {
 public:
  explicit BlockPool(std::size_t budget) : budget_(budget) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  std::size_t HeldBytes() const;

 private:
  friend class HeldBlocks;
  struct Use {
    HeldBlocks* owner;
    std::size_t index;
    std::size_t bytes;
    // Asked for since it last passed the end of the list: spared once.
    bool used = false;
  };
  using Uses = std::list<Use>;  // the most recently read or spared first

  void Drop(Uses::iterator use);

  std::size_t budget_;
  std::size_t held_ = 0;
  mutable std::mutex mutex_;
  Uses uses_;
};

// One node's blocks, by their index in the node's stream.
class HeldBlocks {
 public:
  HeldBlocks(BlockPool& pool, std::size_t maxBlocks) : pool_(pool), maxBlocks_(maxBlocks) {}
  ~HeldBlocks();
  HeldBlocks(const HeldBlocks&) = delete;
  HeldBlocks& operator=(const HeldBlocks&) = delete;

  // The block held under `index`, or null.
  const ByteVector* Find(std::size_t index);
  // Holds `data` under `index`; the pool's oldest blocks, of any node, make room.
  const ByteVector& Hold(std::size_t index, SharedBlock data);
  // Lets go of every block but `index`.
  void KeepOnly(std::size_t index);

 private:
  friend class BlockPool;
  struct Held {
    SharedBlock data;
    BlockPool::Uses::iterator use;
  };

  BlockPool& pool_;
  std::size_t maxBlocks_;
  std::map<std::size_t, Held> blocks_;
};

}  // namespace Morwick::platform::pst
