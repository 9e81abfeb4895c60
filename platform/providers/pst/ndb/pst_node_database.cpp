#include "platform/providers/pst/ndb/pst_node_database.h"

#include <algorithm>

#include "platform/providers/pst/ndb/pst_block.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kBlockTypeData = 0x01;     // XBLOCK, XXBLOCK
constexpr std::uint8_t kBlockTypeSubnode = 0x02;  // SLBLOCK, SIBLOCK
// XXBLOCK over XBLOCK, SIBLOCK over SLBLOCK: deeper trees are not in the format.
constexpr int kMaxTreeDepth = 2;

}  // namespace

OpenVerdict NodeDatabase::Open(const std::filesystem::path& path, std::shared_ptr<const NodeDatabase>& out) {
  auto file = PstFile::Open(path);
  if (!file) return OpenVerdict::kCannotOpen;
  std::shared_ptr<NodeDatabase> db(new NodeDatabase());
  const auto headSize = static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kHeaderReadSize));
  const ByteVector head = file->Read(0, headSize);
  switch (ParseHeader(head, db->header_)) {
    case HeaderVerdict::kOk: break;
    case HeaderVerdict::kNotAStore: return OpenVerdict::kNotAStore;
    case HeaderVerdict::kUnsupportedVersion: return OpenVerdict::kUnsupportedVersion;
  }
  db->index_ = LoadBTrees(*file, db->header_);
  db->byParent_.reserve(db->index_.nodes.size());
  for (const NodeEntry& node : db->index_.nodes) db->byParent_.emplace_back(node.nidParent, node.nid);
  std::sort(db->byParent_.begin(), db->byParent_.end());
  db->file_ = std::move(file);
  out = std::move(db);
  return OpenVerdict::kOk;
}

const NodeEntry* NodeDatabase::FindNode(std::uint32_t nid) const {
  auto it = std::lower_bound(index_.nodes.begin(), index_.nodes.end(), nid,
                             [](const NodeEntry& n, std::uint32_t key) { return n.nid < key; });
  return it != index_.nodes.end() && it->nid == nid ? &*it : nullptr;
}

std::vector<std::uint32_t> NodeDatabase::ChildrenOf(std::uint32_t parent) const {
  std::vector<std::uint32_t> children;
  auto it = std::lower_bound(byParent_.begin(), byParent_.end(), std::make_pair(parent, std::uint32_t{0}));
  for (; it != byParent_.end() && it->first == parent; ++it) children.push_back(it->second);
  return children;
}

const BlockEntry* NodeDatabase::FindBlock(std::uint64_t bid) const {
  const std::uint64_t key = BlockKey(bid);
  auto it = std::lower_bound(index_.blocks.begin(), index_.blocks.end(), key,
                             [](const BlockEntry& b, std::uint64_t k) { return b.bid < k; });
  return it != index_.blocks.end() && it->bid == key ? &*it : nullptr;
}

std::uint64_t NodeDatabase::Id(ByteSpan data, std::size_t offset) const {
  return header_.IsAnsi() ? Le32(data, offset) : Le64(data, offset);
}

ByteVector NodeDatabase::ReadRaw(const BlockEntry& block) const {
  return CheckedStoredData(file_->Read(block.ib, BlockSpan(block, header_)), block, header_);
}

ByteVector NodeDatabase::ReadInternal(const BlockEntry& block) const {
  return BlockContent(ReadRaw(block), block, CryptMethod::kNone);
}

ByteVector NodeDatabase::ReadBlock(std::uint64_t bid) const {
  const BlockEntry* block = FindBlock(bid);
  if (block == nullptr) throw CorruptData("block not in the index");
  if (auto cached = cache_.Find(block->bid)) return std::move(*cached);
  const CryptMethod crypt = IsInternalBid(block->bid) ? CryptMethod::kNone : header_.crypt;
  ByteVector data = BlockContent(ReadRaw(*block), *block, crypt);
  cache_.Add(block->bid, data);
  return data;
}

std::vector<DataBlockRef> NodeDatabase::DataTree(std::uint64_t bid) const {
  std::vector<DataBlockRef> out;
  if (bid != 0) CollectData(bid, 0, out);
  return out;
}

void NodeDatabase::CollectData(std::uint64_t bid, int depth, std::vector<DataBlockRef>& out) const {
  const BlockEntry* block = FindBlock(bid);
  if (block == nullptr) throw CorruptData("data block not in the index");
  if (!IsInternalBid(block->bid)) {
    out.push_back({block->bid, block->cbInflated});
    return;
  }
  if (depth >= kMaxTreeDepth) throw CorruptData("data tree too deep");
  const ByteVector x = ReadInternal(*block);
  if (Le8(x, 0) != kBlockTypeData) throw CorruptData("not a data tree block");
  const int level = Le8(x, 1);
  const std::size_t count = Le16(x, 2);
  if (level != 1 && level != 2) throw CorruptData("data tree block of unknown level");
  if (depth == 1 && level != 1) throw CorruptData("data tree levels out of order");
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t child = Id(x, 8 + i * header_.IdSize());
    if (level == 1) {
      const BlockEntry* leaf = FindBlock(child);
      if (leaf == nullptr || IsInternalBid(leaf->bid)) throw CorruptData("data tree leaf missing");
      out.push_back({leaf->bid, leaf->cbInflated});
    } else {
      CollectData(child, depth + 1, out);
    }
  }
}

bool NodeDatabase::PlausibleSubnode(const SubnodeEntry& entry) const {
  auto known = [this](std::uint64_t bid) { return bid == 0 || ((bid & 1) == 0 && FindBlock(bid) != nullptr); };
  return KnownNidType(entry.nid) && entry.bidData != 0 && known(entry.bidData) && known(entry.bidSub);
}

std::vector<SubnodeEntry> NodeDatabase::SubnodeTree(std::uint64_t bid) const {
  std::vector<SubnodeEntry> out;
  if (bid != 0) CollectSubnodes(bid, 0, out);
  std::sort(out.begin(), out.end(), [](const SubnodeEntry& a, const SubnodeEntry& b) { return a.nid < b.nid; });
  return out;
}

void NodeDatabase::CollectSubnodes(std::uint64_t bid, int depth, std::vector<SubnodeEntry>& out) const {
  if (depth >= kMaxTreeDepth) throw CorruptData("subnode tree too deep");
  const BlockEntry* block = FindBlock(bid);
  if (block == nullptr) throw CorruptData("subnode block not in the index");
  // A leaf whose checksum fails keeps the entries that pass their own checks; a compressed
  // block has its stream's checksum as well, and a branch leads to blocks nothing vouches for.
  bool checksumFailed = false;
  ByteVector s = CheckedStoredData(file_->Read(block->ib, BlockSpan(*block, header_)), *block, header_,
                                   block->Compressed() ? nullptr : &checksumFailed);
  s = BlockContent(std::move(s), *block, CryptMethod::kNone);
  if (Le8(s, 0) != kBlockTypeSubnode) throw CorruptData("not a subnode block");
  const int level = Le8(s, 1);
  const std::size_t count = Le16(s, 2);
  const std::size_t id = header_.IdSize();
  const std::size_t first = header_.IsAnsi() ? 4 : 8;
  if (checksumFailed && level != 0) throw CorruptData("block checksum mismatch");
  if (level == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t at = first + i * 3 * id;
      const SubnodeEntry entry{static_cast<std::uint32_t>(Id(s, at)), Id(s, at + id), Id(s, at + 2 * id)};
      if (checksumFailed && !PlausibleSubnode(entry)) continue;
      out.push_back(entry);
    }
  } else if (level == 1) {
    for (std::size_t i = 0; i < count; ++i) CollectSubnodes(Id(s, first + i * 2 * id + id), depth + 1, out);
  } else {
    throw CorruptData("subnode block of unknown level");
  }
}

}  // namespace Morwick::platform::pst
