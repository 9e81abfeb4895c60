// The decoded blocks read last, shared by every node of a store: folder tables, the name map
// and the heaps of open objects are read again and again while a store is walked.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// A decoded block, never changed once made: the cache and the nodes that read it hold the one
// buffer, which lives while either does.
using SharedBlock = std::shared_ptr<const ByteVector>;

// Bounded by the bytes it holds rather than by a count of blocks: a batch of contents rows and
// the messages opened after it touch a few hundred small blocks, while a stream of large
// attachment blocks must not grow it.
class BlockCache {
 public:
  explicit BlockCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  // Null when the block is not held.
  SharedBlock Find(std::uint64_t bid);
  void Add(std::uint64_t bid, SharedBlock data);
  std::size_t HeldBytes() const;

 private:
  using Entry = std::pair<std::uint64_t, SharedBlock>;
  // What a block costs beyond its bytes: its list and map nodes and its control block.
  static constexpr std::size_t kEntryOverhead = 128;

  std::size_t maxBytes_;
  std::size_t heldBytes_ = 0;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> byBid_;
};

}  // namespace Morwick::platform::pst
