#include "platform/providers/pst/ndb/pst_node.h"

#include <algorithm>
#include <cstring>

namespace Morwick::platform::pst {

Node::Node(std::shared_ptr<const NodeDatabase> db, std::uint64_t bidData, std::uint64_t bidSub)
    : db_(std::move(db)), bidData_(bidData), bidSub_(bidSub) {}

Node::Node(const Node& other)
    : db_(other.db_), bidData_(other.bidData_), bidSub_(other.bidSub_), blocksRead_(other.blocksRead_),
      subnodesRead_(other.subnodesRead_), blocks_(other.blocks_),
      parted_(other.parted_ ? std::make_unique<Parted>(*other.parted_) : nullptr), starts_(other.starts_),
      subnodes_(other.subnodes_) {}

Node::~Node() = default;

Node& Node::operator=(Node&& other) noexcept {
  // Back to the pool first: the database that holds it may go with db_.
  cache_.Detach();
  db_ = std::move(other.db_);
  bidData_ = other.bidData_;
  bidSub_ = other.bidSub_;
  blocksRead_ = other.blocksRead_;
  blocks_ = std::move(other.blocks_);
  parted_ = std::move(other.parted_);
  starts_ = std::move(other.starts_);
  subnodesRead_ = other.subnodesRead_;
  subnodes_ = std::move(other.subnodes_);
  cache_ = std::move(other.cache_);
  return *this;
}

Node& Node::operator=(const Node& other) {
  if (this != &other) *this = Node(other);
  return *this;
}

std::optional<Node> Node::Find(std::shared_ptr<const NodeDatabase> db, std::uint32_t nid) {
  const Found<NodeEntry> entry = db->FindNode(nid);
  if (!entry) return std::nullopt;
  return Node(db, entry->bidData, entry->bidSub);
}

void Node::ReadBlockList() const {
  if (blocksRead_) return;
  DataTreeParts parts;
  db_->DataTree(bidData_, blocks_, parts);
  if (parts.empty()) {
    parted_.reset();
    IndexHeldBlocks(0);
  } else {
    // A list in parts leaves the leaves of its last in hand.
    const DataTreePart last = parts[parts.size() - 2];
    parted_ = std::make_unique<Parted>(Parted{std::move(parts), last.firstBlock});
    IndexHeldBlocks(last.start);
  }
  blocksRead_ = true;
}

void Node::HoldPart(std::size_t part) const {
  // Read first: a part that fails leaves the one held as it was.
  DataBlockRefs leaves;
  db_->ReadDataTreePart(parted_->parts, part, leaves);
  blocks_ = std::move(leaves);
  parted_->first = parted_->parts[part].firstBlock;
  IndexHeldBlocks(parted_->parts[part].start);
}

void Node::IndexHeldBlocks(std::uint64_t start) const {
  starts_.clear();
  for (const auto& b : blocks_) {
    starts_.push_back(start);
    start += b.size;
  }
  starts_.push_back(start);
}

std::size_t Node::BlockCount() const {
  ReadBlockList();
  return parted_ ? parted_->parts.back().firstBlock : blocks_.size();
}

std::uint64_t Node::Size() const {
  ReadBlockList();
  return parted_ ? parted_->parts.back().start : starts_.back();
}

const DataBlockRef& Node::RefFromList(std::size_t index) const {
  ReadBlockList();
  if (parted_) return PartedRef(index);
  if (index >= blocks_.size()) throw CorruptData("block index outside the node");
  return blocks_[index];
}

const DataBlockRef& Node::PartedRef(std::size_t index) const {
  const DataTreeParts& parts = parted_->parts;
  if (index >= parts.back().firstBlock) throw CorruptData("block index outside the node");
  if (index - parted_->first >= blocks_.size()) {
    const auto after = std::upper_bound(parts.begin(), parts.end(), index,
                                        [](std::size_t i, const DataTreePart& p) { return i < p.firstBlock; });
    HoldPart(static_cast<std::size_t>(after - parts.begin()) - 1);
  }
  return blocks_[index - parted_->first];
}

std::size_t Node::BlockAt(std::uint64_t offset) const {
  if (offset < starts_[0] || offset >= starts_.back()) {
    const DataTreeParts& parts = parted_->parts;
    const auto after = std::upper_bound(parts.begin(), parts.end(), offset,
                                        [](std::uint64_t at, const DataTreePart& p) { return at < p.start; });
    HoldPart(static_cast<std::size_t>(after - parts.begin()) - 1);
  }
  // The last block starting at or before the offset.
  return First() +
         static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) - starts_.begin()) - 1;
}

std::size_t Node::BlockSize(std::size_t index) const { return Ref(index).size; }

ByteSpan Node::Block(std::size_t index) const { return Load(index, nullptr); }

ByteSpan Node::BlockCheckedBy(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const {
  return Load(index, sound);
}

SharedBlock Node::SharedBlockCheckedBy(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const {
  const ByteSpan bytes = Load(index, sound);
  if (const SharedBlock* held = cache_.Find(index)) return *held;
  // Held just after Load, which never makes room with the block it has just read; a copy
  // should the cache ever let it go sooner.
  return SharedBlock::Copy(bytes);
}

ByteSpan Node::Load(std::size_t index, bool (*sound)(ByteSpan, std::size_t)) const {
  const DataBlockRef& ref = Ref(index);
  // Made at the first block read: most nodes are found, passed on or copied and never read.
  if (!cache_.Attached()) cache_.Attach(db_->Pool(), kCachedBlocks);
  if (const SharedBlock* held = cache_.Find(index)) return held->Span();
  SharedBlock data;
  try {
    data = db_->SharedReadBlock(ref.Entry());
  } catch (const CorruptData&) {
    bool checksumFailed = false;
    ByteVector salvaged = db_->SalvageBlock(ref.bid, checksumFailed);
    if (checksumFailed && (sound == nullptr || salvaged.size() != ref.size || !sound(salvaged, index)))
      throw;
    data = SharedBlock::Copy(salvaged);
  }
  if (data.size() != ref.size) throw CorruptData("block size differs from its index");
  return cache_.Hold(index, std::move(data));
}

std::size_t Node::Read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  const std::uint64_t size = Size();
  if (offset >= size || out.empty()) return 0;
  std::size_t copied = 0;
  for (std::size_t i = BlockAt(offset); copied < out.size() && offset + copied < size; ++i) {
    // A stream has no layout of its own to check: its bytes but a damaged one are worth more
    // than a body or an attachment lost whole, and readers that skip the checksum serve them.
    const ByteSpan data = Load(i, [](ByteSpan, std::size_t) { return true; });
    const auto from = static_cast<std::size_t>(offset + copied - StartOf(i));
    const std::size_t n = std::min(out.size() - copied, data.size() - from);
    std::memcpy(out.data() + copied, data.data() + from, n);
    copied += n;
    // A stream read passes each block once; keep no more than the one in hand.
    cache_.KeepOnly(i);
  }
  return copied;
}

std::span<const SubnodeEntry> Node::Subnodes() const {
  if (!subnodesRead_) {
    db_->SubnodeTree(bidSub_, subnodes_);
    subnodesRead_ = true;
  }
  return {subnodes_.begin(), subnodes_.end()};
}

std::optional<Node> Node::Subnode(std::uint32_t nid) const {
  const std::span<const SubnodeEntry> subs = Subnodes();
  auto it = std::lower_bound(subs.begin(), subs.end(), nid,
                             [](const SubnodeEntry& s, std::uint32_t key) { return s.nid < key; });
  if (it == subs.end() || it->nid != nid) return std::nullopt;
  return Node(db_, it->bidData, it->bidSub);
}

}  // namespace Morwick::platform::pst
