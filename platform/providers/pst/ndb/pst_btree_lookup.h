// Searches of the node and block B-trees from their roots, through a bounded cache of their
// pages: what a lookup costs in memory does not grow with the store.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/providers/pst/ndb/pst_btree.h"
#include "platform/providers/pst/ndb/pst_page_cache.h"

namespace Morwick::platform::pst {

class BTreeLookup {
 public:
  // `logons` counts the logons open on the file, whose page caches share one budget; none
  // for a lookup of its own.
  BTreeLookup(const PstFile& file, const Header& header,
              std::shared_ptr<const std::atomic<std::size_t>> logons = nullptr);

  // CorruptData for a page on the way that is damaged. A tree whose keys are out of order may
  // hide an entry from a search: CheckBTrees tells whether it can.
  std::optional<NodeEntry> FindNode(std::uint32_t nid) const;
  std::optional<BlockEntry> FindBlock(std::uint64_t bid) const;
  // Every leaf entry of the tree, in key order.
  void ForEachNode(const std::function<void(const NodeEntry&)>& visit) const;
  void ForEachBlock(const std::function<void(const BlockEntry&)>& visit) const;

 private:
  // The entry with `key` in the leaves under `root`, read by `decode` while its page is held.
  template <class Entry>
  std::optional<Entry> Search(std::uint64_t root, std::uint8_t ptype, std::uint64_t key,
                              Entry (*decode)(ByteSpan, const Header&)) const;
  const CachedPage& Page(std::uint64_t ib, std::uint8_t ptype, int expectedLevel) const;
  // Pages read along with a missing one, and how many of them a search then asked for.
  struct ReadAhead {
    std::size_t read = 0;
    std::size_t used = 0;
  };
  // The page at `ib` and, while that pays, those after it, into the cache unchecked.
  CachedPage& ReadAround(std::uint64_t ib, ReadAhead& ahead) const;
  void Visit(std::uint64_t ib, std::uint8_t ptype, int expectedLevel,
             const std::function<void(ByteSpan)>& visit) const;
  std::uint64_t LeafKey(ByteSpan entry, std::uint8_t ptype) const;

  // The leaf the last search of a tree ended in, and the keys that lead there: an export meets
  // nodes and blocks mostly in key order, and the next key is often in the same leaf.
  struct LastLeaf {
    std::uint64_t ib = 0;
    std::uint64_t low = 0;
    std::optional<std::uint64_t> high;
    bool valid = false;
  };

  const PstFile& file_;
  const Header& header_;
  mutable LastLeaf lastNodeLeaf_;
  mutable LastLeaf lastBlockLeaf_;
  mutable ReadAhead nodeAhead_;
  mutable ReadAhead blockAhead_;
  // Guards the cache, so that objects of one store may be read from several threads.
  mutable std::mutex mutex_;
  mutable PageCache cache_;
  // The pages a read around a missing one brings in, before they go to the cache.
  mutable ByteVector run_;
};

}  // namespace Morwick::platform::pst
