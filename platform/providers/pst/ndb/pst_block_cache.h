// The decoded blocks read last, shared by every node of a store: folder tables, the name map
// and the heaps of open objects are read again and again while a store is walked.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// Bounded by the bytes it holds rather than by a count of blocks: a batch of contents rows and
// the messages opened after it touch a few hundred small blocks, while a stream of large
// attachment blocks must not grow it.
class BlockCache {
 public:
  explicit BlockCache(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  std::optional<ByteVector> Find(std::uint64_t bid);
  void Add(std::uint64_t bid, const ByteVector& data);
  std::size_t HeldBytes() const;

 private:
  using Entry = std::pair<std::uint64_t, ByteVector>;
  // What a block costs beyond its bytes: its list and map nodes.
  static constexpr std::size_t kEntryOverhead = 96;

  std::size_t maxBytes_;
  std::size_t heldBytes_ = 0;
  mutable std::mutex mutex_;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> byBid_;
};

}  // namespace Morwick::platform::pst
