// One node: its data stream, read block by block, and its subnodes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/providers/pst/ndb/pst_block_pool.h"
#include "platform/providers/pst/ndb/pst_node_database.h"

namespace Morwick::platform::pst {

class Node {
 public:
  Node(std::shared_ptr<const NodeDatabase> db, std::uint64_t bidData, std::uint64_t bidSub);
  // A copy reads its blocks anew; spans of the original stay the original's.
  Node(const Node& other);
  Node& operator=(const Node& other);
  Node(Node&&) noexcept = default;
  ~Node();
  Node& operator=(Node&& other) noexcept;
  // The top-level node `nid`, or nullopt when the index has no such node.
  static std::optional<Node> Find(std::shared_ptr<const NodeDatabase> db, std::uint32_t nid);

  const std::shared_ptr<const NodeDatabase>& Database() const { return db_; }
  std::size_t BlockCount() const;
  // The size of block `index` as the index records it, without reading the block.
  std::size_t BlockSize(std::size_t index) const;
  std::uint64_t Size() const;
  // Block `index` of the stream, decoded. Kept while the node lives, until it reads
  // kCachedBlocks others or the store's nodes read more than their pool holds.
  ByteSpan Block(std::size_t index) const;
  // Block `index` also when its only fault is its checksum and `sound` accepts its decoded
  // bytes: content whose structure checks out is worth more than a lost object.
  ByteSpan BlockCheckedBy(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const;
  // The same as a share of the block's buffer, which stays whatever the cache drops: for a
  // reader that comes back to one block many times, as a heap does to its first.
  SharedBlock SharedBlockCheckedBy(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const;
  // Copies up to out.size() bytes from `offset`; the count copied. A block whose only fault is
  // its checksum is read as it stands.
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // The subnode `nid` of this node, or nullopt.
  std::optional<Node> Subnode(std::uint32_t nid) const;
  std::span<const SubnodeEntry> Subnodes() const;

 private:
  void ReadBlockList() const;
  // Block `index` of the stream, its part read when it is not the one held. Inline for the
  // common case, a node's every block read a few times over.
  const DataBlockRef& Ref(std::size_t index) const {
    if (blocksRead_ && !parted_ && index < blocks_.size()) return blocks_[index];
    return RefFromList(index);
  }
  const DataBlockRef& RefFromList(std::size_t index) const;
  const DataBlockRef& PartedRef(std::size_t index) const;
  // The index in the stream of blocks_[0].
  std::size_t First() const { return parted_ ? parted_->first : 0; }
  // The start in the stream of block `index`, which the part held has.
  std::uint64_t StartOf(std::size_t index) const { return starts_[index - First()]; }
  // The block that holds `offset`, its part read when it is not the one held.
  std::size_t BlockAt(std::uint64_t offset) const;
  void HoldPart(std::size_t part) const;
  void IndexHeldBlocks(std::uint64_t start) const;
  ByteSpan Load(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const;

  std::shared_ptr<const NodeDatabase> db_;
  std::uint64_t bidData_;
  std::uint64_t bidSub_;
  mutable bool blocksRead_ = false;
  mutable bool subnodesRead_ = false;
  // The leaves of the stream, or of one part of it for a stream of many XBLOCKs: a table of a
  // million rows in each of eight threads would otherwise hold megabytes of them.
  mutable DataBlockRefs blocks_;
  // For such a stream, its parts and the index of blocks_[0]; apart, since most nodes are small
  // and are made and dropped by the thousand.
  struct Parted {
    DataTreeParts parts;
    std::size_t first = 0;
  };
  mutable std::unique_ptr<Parted> parted_;
  // Where each block of blocks_ starts in the stream, and the end of the last, so that a read
  // finds its block by binary search: a part holds up to a thousand blocks.
  mutable InlineVector<std::uint64_t, 3> starts_;
  mutable SubnodeEntries subnodes_;
  // Decoded blocks. Heap and table reads come back to the same few blocks; a stream read
  // keeps the one in hand. Last, to go first: the pool that holds them may go with db_.
  static constexpr std::size_t kCachedBlocks = 32;
  mutable HeldBlocks cache_;
};

}  // namespace Morwick::platform::pst
