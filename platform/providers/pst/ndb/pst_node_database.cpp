/*
 * Opens a store file and turns node and block ids into entries, and entries into checked, decoded
 * bytes. While the index is unchecked, a lookup first searches the trees in the file through
 * lookup_; a miss there forces the check, which settles whether later lookups keep to lookup_ or
 * search the vectors of walk_. Data and subnode trees are read on top of those lookups, since
 * their blocks name their children by id. The const readers share state filled on demand: walk_,
 * set under indexOnce_, and the cache of decoded blocks.
 */
#include "platform/providers/pst/ndb/pst_node_database.h"

#include <algorithm>

#include "platform/providers/pst/ndb/pst_block.h"
#include "platform/providers/pst/ndb/pst_btree_lookup.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kBlockTypeData = 0x01;     // XBLOCK, XXBLOCK
constexpr std::uint8_t kBlockTypeSubnode = 0x02;  // SLBLOCK, SIBLOCK
// SIBLOCK over SLBLOCK: deeper trees are not in the format.
constexpr int kMaxTreeDepth = 2;

}  // namespace

// Defined here rather than in the header, where BTreeLookup is only declared: destroying lookup_
// needs the complete type.
NodeDatabase::NodeDatabase() = default;
NodeDatabase::~NodeDatabase() = default;

// `out` is written only on kOk; on any other verdict the half-made database is dropped and the
// caller's pointer stays as it was.
OpenVerdict NodeDatabase::Open(const std::filesystem::path& path, std::shared_ptr<const NodeDatabase>& out,
                               OpenDepth depth) {
  auto file = PstFile::Open(path);
  if (!file) return OpenVerdict::kCannotOpen;
  // The constructor is private, so std::make_shared could not reach it.
  std::shared_ptr<NodeDatabase> db(new NodeDatabase());
  // A file shorter than kHeaderReadSize gives a shorter head, and ParseHeader judges what there
  // is.
  const auto headSize = static_cast<std::size_t>(std::min<std::uint64_t>(file->Size(), kHeaderReadSize));
  const ByteVector head = file->Read(0, headSize);
  switch (ParseHeader(head, db->header_)) {
    case HeaderVerdict::kOk: break;
    case HeaderVerdict::kNotAStore: return OpenVerdict::kNotAStore;
    case HeaderVerdict::kUnsupportedVersion: return OpenVerdict::kUnsupportedVersion;
  }
  // Must come before the move below, which leaves `file` empty, and after ParseHeader has filled
  // header_.
  db->walkKey_ = KeyOfStoreFile(path, *file, head, db->header_);
  db->file_ = std::move(file);
  db->logons_ = JoinLogons(db->walkKey_);
  db->file_->ShareWith(db->logons_);
  db->cache_.ShareWith(db->logons_);
  db->pool_.ShareWith(db->logons_);
  db->lookup_ = std::make_unique<BTreeLookup>(*db->file_, db->header_, db->logons_);
  // Called for its effect alone. With kOnDemand the first lookup that misses, or the first call
  // that needs walk_, pays for it instead.
  if (depth == OpenDepth::kChecked) db->Index();
  out = std::move(db);
  return OpenVerdict::kOk;
}

// Runs the walk once, however many threads ask. Should WalkIndex throw, std::call_once leaves the
// flag unset and the next caller tries again. indexed_ is set last, so whoever sees it true finds
// walk_ and paged_ already written.
const BTreeIndex& NodeDatabase::Index() const {
  std::call_once(indexOnce_, [this] {
    walk_ = WalkIndex(*file_, header_, walkKey_);
    paged_ = walk_->paged;
    indexed_ = true;
  });
  return walk_->index;
}

namespace {

// Binary search, so `entries` must be in ascending order of `field`. Among keys 4, 8 and 12, a
// search for 8 stops at 8 and returns a copy; one for 9 stops at 12, which differs, and gives
// nullopt.
template <class Entry, class Key>
Found<Entry> FindSorted(const std::vector<Entry>& entries, Key key, Key Entry::*field) {
  auto it = std::lower_bound(entries.begin(), entries.end(), key,
                             [field](const Entry& e, Key k) { return e.*field < k; });
  if (it == entries.end() || (*it).*field != key) return std::nullopt;
  return *it;
}

}  // namespace

Found<NodeEntry> NodeDatabase::FindNode(std::uint32_t nid) const {
  // Before the check, a search that finds the node gives what the check would in a sound
  // tree; one that fails may have met damage, which the check settles.
  if (!indexed_) {
    try {
      if (auto node = lookup_->FindNode(nid)) return node;
    } catch (const CorruptData&) {
    }
  }
  // On an unchecked database, looking up a node that does not exist gets here too, so a plain miss
  // costs the whole check once.
  if (!Paged()) return FindSorted(walk_->index.nodes, nid, &NodeEntry::nid);
  try {
    return lookup_->FindNode(nid);
  } catch (const CorruptData&) {
    return std::nullopt;  // a page that read sound at the check no longer does
  }
}

Found<BlockEntry> NodeDatabase::FindBlock(std::uint64_t bid) const {
  if (!indexed_) {
    try {
      if (auto block = lookup_->FindBlock(bid)) return block;
    } catch (const CorruptData&) {
    }
  }
  if (!Paged()) return FindSorted(walk_->index.blocks, BlockKey(bid), &BlockEntry::bid);
  try {
    return lookup_->FindBlock(bid);
  } catch (const CorruptData&) {
    return std::nullopt;
  }
}

// Parents are recorded only in walk_, so this forces the check even on a database opened on
// demand.
std::vector<std::uint32_t> NodeDatabase::ChildrenOf(std::uint32_t parent) const {
  Index();
  return walk_->parents.ChildrenOf(parent);
}

ParentIndex::Cursor NodeDatabase::ChildCursorOf(std::uint32_t parent) const {
  Index();
  return walk_->parents.CursorOf(parent);
}

std::vector<NodeEntry> NodeDatabase::Nodes() const {
  if (!Paged()) return walk_->index.nodes;
  std::vector<NodeEntry> nodes;
  // Unlike FindNode, lets an exception from reading the pages through to the caller.
  lookup_->ForEachNode([&](const NodeEntry& node) { nodes.push_back(node); });
  return nodes;
}

std::vector<BlockEntry> NodeDatabase::Blocks() const {
  if (!Paged()) return walk_->index.blocks;
  std::vector<BlockEntry> blocks;
  lookup_->ForEachBlock([&](const BlockEntry& block) { blocks.push_back(block); });
  return blocks;
}

std::uint64_t NodeDatabase::Id(ByteSpan data, std::size_t offset) const { return IdAt(data, offset, header_); }

SharedBlock NodeDatabase::ReadRaw(const BlockEntry& block, bool* checksumFailed) const {
  // The buffer takes the whole stored span, since the check needs the trailer; only afterwards is
  // it cut to the cb bytes of data.
  SharedBlock raw = SharedBlock::Make(BlockSpan(block, header_));
  file_->ReadInto(block.ib, raw.Writable());
  CheckStoredBlock(raw.Span(), block, header_, checksumFailed);
  raw.Shrink(block.cb);
  return raw;
}

SharedBlock NodeDatabase::ReadInternal(const BlockEntry& block) const {
  return BlockContent(ReadRaw(block), block, CryptMethod::kNone);
}

ByteVector NodeDatabase::ReadBlock(std::uint64_t bid) const {
  const Found<BlockEntry> block = FindBlock(bid);
  if (!block) throw CorruptData("block not in the index");
  const SharedBlock data = SharedReadBlock(*block);
  return ByteVector(data.data(), data.data() + data.size());
}

SharedBlock NodeDatabase::SharedReadBlock(const BlockEntry& block) const {
  // The bid alone is the key: on a hit the entry's ib and cb are not looked at.
  if (SharedBlock cached = cache_.Find(block.bid)) return cached;
  const CryptMethod crypt = IsInternalBid(block.bid) ? CryptMethod::kNone : header_.crypt;
  SharedBlock data = BlockContent(ReadRaw(block), block, crypt);
  // Reached only when reading, checking and decoding all succeeded, so a damaged block is never
  // cached.
  cache_.Add(block.bid, data);
  return data;
}

std::vector<DataBlockRef> NodeDatabase::DataTree(std::uint64_t bid) const {
  DataBlockRefs list;
  DataTree(bid, list);
  return {list.begin(), list.end()};
}

void NodeDatabase::DataTree(std::uint64_t bid, DataBlockRefs& out) const {
  DataTreeParts parts;
  DataTree(bid, out, parts);
  if (parts.empty()) return;
  // For a tree in parts, `out` holds just the last part's leaves. Every part is read again in
  // stream order, up to but not including the closing entry.
  out.clear();
  DataBlockRefs part;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    ReadDataTreePart(parts, i, part);
    for (const DataBlockRef& leaf : part) out.push_back(leaf);
  }
}

namespace {

DataBlockRef LeafRef(const BlockEntry& block) { return {block.bid, block.cbInflated, block.cb, block.ib}; }

std::uint64_t BytesOf(const DataBlockRefs& leaves) {
  std::uint64_t bytes = 0;
  for (const DataBlockRef& leaf : leaves) bytes += leaf.size;
  return bytes;
}

}  // namespace

// Each part records the totals before it. Three XBLOCKs of 1000, 1000 and 10 leaves, each leaf
// 8000 bytes, give (firstBlock, start) of (0, 0), (1000, 8000000) and (2000, 16000000), then a
// closing (2010, 16080000), from which Node takes its block count and size.
void NodeDatabase::DataTree(std::uint64_t bid, DataBlockRefs& out, DataTreeParts& parts) const {
  out.clear();
  parts.clear();
  // A bid of 0 means no data: both lists stay empty and nothing is thrown.
  if (bid == 0) return;
  const BlockEntry root = DataTreeEntry(bid);
  if (!IsInternalBid(root.bid)) {
    out.push_back(LeafRef(root));
    return;
  }
  const SharedBlock content = ReadDataTreeBlock(root, 0);
  const ByteSpan x = content.Span();
  if (Le8(x, 1) == 1) {
    CollectLeaves(x, out);
    return;
  }
  const std::size_t count = Le16(x, 2);
  DataTreePart next;
  for (std::size_t i = 0; i < count; ++i) {
    next.xblock = DataTreeEntry(Id(x, 8 + i * header_.IdSize()));
    // Cleared each round, so that memory holds one part's leaves and the last part's remain at the
    // end.
    out.clear();
    CollectPart(next.xblock, out);
    parts.push_back(next);
    next.firstBlock += out.size();
    next.start += BytesOf(out);
  }
  // A single part is the whole list, held as any small tree is.
  if (parts.size() <= 1) {
    // With a count of 0 `out` is empty as well, so the stream has no blocks.
    parts.clear();
    return;
  }
  next.xblock = BlockEntry{};
  parts.push_back(next);
}

void NodeDatabase::ReadDataTreePart(const DataTreeParts& parts, std::size_t part, DataBlockRefs& out) const {
  // The closing entry is refused too: it has no XBLOCK and no successor to measure against.
  if (part + 1 >= parts.size()) throw CorruptData("block index outside the node");
  out.clear();
  CollectPart(parts[part].xblock, out);
  // The file changed under the reader, or reads differently now: its offsets no longer hold.
  if (out.size() != parts[part + 1].firstBlock - parts[part].firstBlock ||
      BytesOf(out) != parts[part + 1].start - parts[part].start)
    throw CorruptData("data tree differs from its first reading");
}

BlockEntry NodeDatabase::DataTreeEntry(std::uint64_t bid) const {
  const Found<BlockEntry> block = FindBlock(bid);
  if (!block) throw CorruptData("data block not in the index");
  return *block;
}

// The root, at depth 0, may be of level 1 or 2; a block under it must be of level 1, which keeps
// an XXBLOCK from naming another.
SharedBlock NodeDatabase::ReadDataTreeBlock(const BlockEntry& block, int depth) const {
  SharedBlock content = ReadInternal(block);
  const ByteSpan x = content.Span();
  if (Le8(x, 0) != kBlockTypeData) throw CorruptData("not a data tree block");
  const int level = Le8(x, 1);
  if (level != 1 && level != 2) throw CorruptData("data tree block of unknown level");
  // XXBLOCK over XBLOCK: deeper trees are not in the format.
  if (depth == 1 && level != 1) throw CorruptData("data tree levels out of order");
  return content;
}

// A root XXBLOCK may name a data block directly; it then counts as a part of one leaf.
void NodeDatabase::CollectPart(const BlockEntry& block, DataBlockRefs& out) const {
  if (!IsInternalBid(block.bid)) {
    out.push_back(LeafRef(block));
    return;
  }
  const SharedBlock content = ReadDataTreeBlock(block, 1);
  CollectLeaves(content.Span(), out);
}

// Appends to `out`, which the caller clears. Ids follow an 8-byte head: with 8-byte ids the third
// is at 8 + 2 * 8 = 24. An internal block in a leaf's place is refused, as its bytes are not
// stream content.
void NodeDatabase::CollectLeaves(ByteSpan x, DataBlockRefs& out) const {
  const std::size_t count = Le16(x, 2);
  for (std::size_t i = 0; i < count; ++i) {
    const Found<BlockEntry> leaf = FindBlock(Id(x, 8 + i * header_.IdSize()));
    if (!leaf || IsInternalBid(leaf->bid)) throw CorruptData("data tree leaf missing");
    out.push_back(LeafRef(*leaf));
  }
}

bool NodeDatabase::PlausibleSubnode(const SubnodeEntry& entry) const {
  // bidSub may be 0, for a node without subnodes, while bidData may not. An id with its lowest bit
  // set is refused before any lookup.
  auto known = [this](std::uint64_t bid) { return bid == 0 || ((bid & 1) == 0 && FindBlock(bid) != nullptr); };
  return KnownNidType(entry.nid) && entry.bidData != 0 && known(entry.bidData) && known(entry.bidSub);
}

std::vector<SubnodeEntry> NodeDatabase::SubnodeTree(std::uint64_t bid) const {
  SubnodeEntries list;
  SubnodeTree(bid, list);
  return {list.begin(), list.end()};
}

void NodeDatabase::SubnodeTree(std::uint64_t bid, SubnodeEntries& out) const {
  out.clear();
  if (bid != 0) CollectSubnodes(bid, 0, out);
  // Node::Subnode searches this list by halves, so it must be in nid order whatever order the
  // leaves gave. Entries with equal nids are all kept.
  std::sort(out.begin(), out.end(), [](const SubnodeEntry& a, const SubnodeEntry& b) { return a.nid < b.nid; });
}

void NodeDatabase::CollectSubnodes(std::uint64_t bid, int depth, SubnodeEntries& out) const {
  // Also ends a cycle: a branch that names itself is read at depths 0 and 1 and stopped at 2.
  if (depth >= kMaxTreeDepth) throw CorruptData("subnode tree too deep");
  const Found<BlockEntry> block = FindBlock(bid);
  if (!block) throw CorruptData("subnode block not in the index");
  // A leaf whose checksum fails keeps the entries that pass their own checks; a compressed
  // block has its stream's checksum as well, and a branch leads to blocks nothing vouches for.
  bool checksumFailed = false;
  const SharedBlock content =
      BlockContent(ReadRaw(*block, block->Compressed() ? nullptr : &checksumFailed), *block, CryptMethod::kNone);
  const ByteSpan s = content.Span();
  if (Le8(s, 0) != kBlockTypeSubnode) throw CorruptData("not a subnode block");
  const int level = Le8(s, 1);
  const std::size_t count = Le16(s, 2);
  const std::size_t id = header_.IdSize();
  const std::size_t first = header_.IsAnsi() ? 4 : 8;
  if (checksumFailed && level != 0) throw CorruptData("block checksum mismatch");
  if (level == 0) {
    for (std::size_t i = 0; i < count; ++i) {
      // A leaf entry is three ids wide: nid, data, subnodes. With 8-byte ids and `first` 8, entry
      // 1 starts at 32 and its fields are at 32, 40 and 48. The nid is the low 32 bits of its
      // field.
      const std::size_t at = first + i * 3 * id;
      const SubnodeEntry entry{static_cast<std::uint32_t>(Id(s, at)), Id(s, at + id), Id(s, at + 2 * id)};
      if (checksumFailed && !PlausibleSubnode(entry)) continue;
      out.push_back(entry);
    }
  } else if (level == 1) {
    // A branch entry is two ids wide, and the added `id` skips its first field to reach the
    // child's bid.
    for (std::size_t i = 0; i < count; ++i) CollectSubnodes(Id(s, first + i * 2 * id + id), depth + 1, out);
  } else {
    throw CorruptData("subnode block of unknown level");
  }
}

}  // namespace Morwick::platform::pst
