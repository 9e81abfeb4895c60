// The node database: the file's nodes, each a stream of data blocks with an optional tree of
// subnodes, found through the indexes read at open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/providers/pst/ndb/pst_block_cache.h"
#include "platform/providers/pst/ndb/pst_btree.h"
#include "platform/providers/pst/ndb/pst_file.h"
#include "platform/providers/pst/ndb/pst_header.h"

namespace Morwick::platform::pst {

// One leaf data block of a node's stream.
struct DataBlockRef {
  std::uint64_t bid = 0;
  std::uint32_t size = 0;
};

// One entry of a subnode tree.
struct SubnodeEntry {
  std::uint32_t nid = 0;
  std::uint64_t bidData = 0;
  std::uint64_t bidSub = 0;
};

enum class OpenVerdict { kOk, kCannotOpen, kNotAStore, kUnsupportedVersion };

class NodeDatabase {
 public:
  static OpenVerdict Open(const std::filesystem::path& path, std::shared_ptr<const NodeDatabase>& out);

  const Header& GetHeader() const { return header_; }
  const std::vector<NodeEntry>& Nodes() const { return index_.nodes; }
  const std::vector<BlockEntry>& Blocks() const { return index_.blocks; }
  std::size_t DamagedPages() const { return index_.damagedPages; }
  std::uint64_t FileSize() const { return file_->Size(); }

  const NodeEntry* FindNode(std::uint32_t nid) const;
  const BlockEntry* FindBlock(std::uint64_t bid) const;
  // The nodes whose entry names `parent` as their parent, in nid order.
  std::vector<std::uint32_t> ChildrenOf(std::uint32_t parent) const;

  // The block's data, checked against its trailer and decoded. CorruptData when it is missing
  // or damaged.
  ByteVector ReadBlock(std::uint64_t bid) const;
  // The same for a block that failed those checks, never cached: a block whose trailer is off
  // but whose checksum still matches its data, or, with checksumFailed set, one whose only
  // fault is its checksum, for a caller that checks its content piece by piece. CorruptData
  // on any other fault.
  ByteVector SalvageBlock(std::uint64_t bid, bool& checksumFailed) const;
  // The leaf blocks of a data tree (a data block, an XBLOCK or an XXBLOCK), in stream order.
  std::vector<DataBlockRef> DataTree(std::uint64_t bid) const;
  // The entries of a subnode tree (SLBLOCK or SIBLOCK), sorted by nid.
  std::vector<SubnodeEntry> SubnodeTree(std::uint64_t bid) const;

 private:
  NodeDatabase() = default;
  // The block's data as stored, checked against its trailer.
  ByteVector ReadRaw(const BlockEntry& block) const;
  // An XBLOCK, XXBLOCK, SLBLOCK or SIBLOCK: inflated when compressed, never encoded.
  ByteVector ReadInternal(const BlockEntry& block) const;
  void CollectData(std::uint64_t bid, int depth, std::vector<DataBlockRef>& out) const;
  void CollectSubnodes(std::uint64_t bid, int depth, std::vector<SubnodeEntry>& out) const;
  std::uint64_t Id(ByteSpan data, std::size_t offset) const;
  // An entry of a subnode leaf whose checksum failed: a node id of a known type whose blocks
  // exist.
  bool PlausibleSubnode(const SubnodeEntry& entry) const;

  std::unique_ptr<PstFile> file_;
  Header header_;
  BTreeIndex index_;
  // (parent, nid) of every node, sorted: a folder's messages without a walk of the whole tree.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byParent_;
  // Whatever the size of the file: some thousand message blocks, or 512 of the largest.
  static constexpr std::size_t kCachedBytes = std::size_t{4} << 20;
  mutable BlockCache cache_{kCachedBytes};
};

inline bool IsInternalBid(std::uint64_t bid) { return (bid & 2) != 0; }

}  // namespace Morwick::platform::pst
