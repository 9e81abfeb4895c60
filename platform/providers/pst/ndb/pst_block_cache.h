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

class BlockCache {
 public:
  explicit BlockCache(std::size_t capacity) : capacity_(capacity) {}
  std::optional<ByteVector> Find(std::uint64_t bid);
  void Add(std::uint64_t bid, const ByteVector& data);

 private:
  using Entry = std::pair<std::uint64_t, ByteVector>;
  std::size_t capacity_;
  std::mutex mutex_;
  std::list<Entry> order_;  // most recent first
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> byBid_;
};

}  // namespace Morwick::platform::pst
