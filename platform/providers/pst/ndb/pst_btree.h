// The node and block B-trees. A sound tree is walked once to check it, and looked up through
// its own pages afterwards; a damaged one is read whole into sorted arrays, with what a scan
// of the file recovers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/providers/pst/ndb/pst_file.h"
#include "platform/providers/pst/ndb/pst_header.h"
#include "platform/providers/pst/ndb/pst_parent_index.h"

namespace Morwick::platform::pst {

struct NodeEntry {
  std::uint32_t nid = 0;
  std::uint64_t bidData = 0;
  std::uint64_t bidSub = 0;
  std::uint32_t nidParent = 0;
};

struct BlockEntry {
  std::uint64_t bid = 0;  // with the reserved low bit cleared
  std::uint64_t ib = 0;
  std::uint16_t cb = 0;  // as stored
  // What a compressed block inflates to; cb for a block that is not compressed.
  std::uint16_t cbInflated = 0;

  bool Compressed() const { return cb != cbInflated; }
};

struct BTreeIndex {
  std::vector<NodeEntry> nodes;    // sorted by nid
  std::vector<BlockEntry> blocks;  // sorted by bid
  // Pages that could not be read (damaged, cut off, or revisited through a cycle); the
  // entries under them are missing from the index.
  std::size_t damagedPages = 0;
  // Entries found by scanning the file for leaf pages when the trees had damaged pages.
  std::size_t recoveredEntries = 0;
};

// Walks both trees, keeping only each node's parent. True when every page is sound and every
// key lies in order under the key that leads to it, so that a search from the root finds
// exactly what a walk of the whole tree does; it stops at the first fault.
bool CheckBTrees(const PstFile& file, const Header& header, ParentIndex& parents);

// Reads both trees. Damaged pages are skipped and counted; when there are any, the file is
// scanned for the leaf pages the trees can no longer reach (a file cut short loses its roots,
// which Outlook writes last), so that a damaged or truncated file still yields every entry
// that can be found. Entries reached through the trees win over scanned ones.
BTreeIndex LoadBTrees(const PstFile& file, const Header& header);

// The entries of leaf pages.
NodeEntry NodeEntryAt(ByteSpan entry, const Header& header);
BlockEntry BlockEntryAt(ByteSpan entry, const Header& header);

// True for a node id of a type the format defines (the heap's own, 0, aside).
bool KnownNidType(std::uint32_t nid);

inline std::uint64_t BlockKey(std::uint64_t bid) { return bid & ~std::uint64_t{1}; }

// The format allows far fewer; a deeper tree is a loop in a damaged file.
inline constexpr int kMaxTreeLevels = 8;

}  // namespace Morwick::platform::pst
