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
  std::size_t BlockCount() const { return Blocks().size(); }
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
  const DataBlockRefs& Blocks() const;
  ByteSpan Load(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const;

  std::shared_ptr<const NodeDatabase> db_;
  std::uint64_t bidData_;
  std::uint64_t bidSub_;
  mutable bool blocksRead_ = false;
  mutable DataBlockRefs blocks_;
  // Where each block starts in the stream, so that a read finds its block by binary search:
  // a stream of a gigabyte has a hundred thousand blocks.
  mutable InlineVector<std::uint64_t, 3> starts_;
  mutable bool subnodesRead_ = false;
  mutable SubnodeEntries subnodes_;
  // Decoded blocks. Heap and table reads come back to the same few blocks; a stream read
  // keeps the one in hand. Last, to go first: the pool that holds them may go with db_.
  static constexpr std::size_t kCachedBlocks = 32;
  mutable HeldBlocks cache_;
};

}  // namespace Morwick::platform::pst
