#include "platform/providers/pst/ndb/pst_btree.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_set>

#include "platform/providers/pst/ndb/pst_page.h"

namespace Morwick::platform::pst {
namespace {

// Pages never lie in the header's region.
constexpr std::uint64_t kFirstScannedPage = 1024;
// The pages of 4 KiB-page stores; the others' are 512 bytes.
constexpr std::size_t kLargestPage = 4096;
// Pages start on 512-byte boundaries: in 4 KiB-page files they come from the same 512-byte
// allocation units as the blocks, so a scan cannot step a whole page at a time.
constexpr std::size_t kScanStep = 512;
constexpr std::size_t kScanChunk = 128 * 512;

bool HasBlock(const std::vector<BlockEntry>& blocks, std::uint64_t bid) {
  const std::uint64_t key = BlockKey(bid);
  auto it = std::lower_bound(blocks.begin(), blocks.end(), key,
                             [](const BlockEntry& b, std::uint64_t k) { return b.bid < k; });
  return it != blocks.end() && it->bid == key;
}

// The keys a page may hold: from `low`, up to but not including `high` when there is one.
struct Bounds {
  std::uint64_t low = 0;
  std::optional<std::uint64_t> high;
  bool Hold(std::uint64_t key) const { return key >= low && (!high || key < *high); }
};

class TreeReader {
 public:
  // With kCheck, the walk keeps no entry (a node's parent aside) and stops at the first fault;
  // with kCollect it reads on past damage, into the index.
  enum class Mode { kCheck, kCollect };

  TreeReader(const PstFile& file, const Header& header, BTreeIndex& index, Mode mode,
             ParentIndex* parents = nullptr)
      : file_(file), header_(header), index_(index), mode_(mode), parents_(parents) {}

  // Every page-sized run of the file, at each step of kScanStep, that is a sound leaf page of
  // either tree.
  void ScanLeaves() {
    const PageLayout& layout = PageLayoutOf(header_);
    const std::size_t pageSize = layout.size;
    for (std::uint64_t at = kFirstScannedPage; at + pageSize <= file_.Size();) {
      auto size = static_cast<std::size_t>(std::min<std::uint64_t>(kScanChunk, file_.Size() - at));
      ByteVector chunk;
      try {
        chunk = file_.Read(at, size - size % kScanStep);
      } catch (const CorruptData&) {
        return;
      }
      std::size_t p = 0;
      for (; p + pageSize <= chunk.size(); p += kScanStep) {
        const ByteSpan page = ByteSpan(chunk).subspan(p, pageSize);
        if (!LooksLikeLeaf(page, layout) || visited_.count(at + p) != 0) continue;  // or read through the trees
        const std::uint8_t ptype = page[layout.trailer];
        try {
          const BTreePage info = CheckBTreePage(page, header_, ptype, 0);
          for (std::size_t i = 0; i < info.entryCount; ++i) {
            const ByteSpan entry = SubSpan(page, i * info.entrySize, info.entrySize);
            if (ptype == kPageNbt) recoveredNodes.push_back(NodeEntryAt(entry, header_));
            else recoveredBlocks.push_back(BlockEntryAt(entry, header_));
          }
        } catch (const CorruptData&) {
          // Not a page after all, or a damaged one.
        }
      }
      // The next chunk starts at the first page start not yet looked at; always further on.
      at += std::max(p, kScanStep);
    }
  }

  std::vector<NodeEntry> recoveredNodes;
  std::vector<BlockEntry> recoveredBlocks;
  // Entries of leaf pages whose checksum failed that pass their own checks; a node's blocks
  // are checked once the block index is complete.
  std::vector<NodeEntry> salvagedNodes;
  std::vector<BlockEntry> salvagedBlocks;

  void Walk(std::uint64_t ib, std::uint8_t ptype, int expectedLevel, Bounds bounds = {}) {
    if (Stopped()) return;
    // A check remembers branches and empty leaves only: a leaf met twice breaks the order.
    if (expectedLevel > kMaxTreeLevels || (mode_ == Mode::kCollect && !visited_.insert(ib).second)) {
      ++index_.damagedPages;
      return;
    }
    try {
      // On the stack: the walk's depth is bounded, and a walk of a store of millions of messages
      // reads a page for every few hundred of them. Past the file's kept chunks: a writer puts
      // the leaves among the blocks, all over the file, and the walk through chunks would read
      // nearly all of it for them.
      std::array<std::uint8_t, kLargestPage> bytes;
      const ByteSpan page(bytes.data(), header_.PageSize());
      file_.ReadUncached(ib, {bytes.data(), page.size()});
      const BTreePage info = CheckBTreePage(page, header_, ptype, expectedLevel, true);
      if (info.checksumFailed) {
        ++index_.damagedPages;
        if (mode_ == Mode::kCollect) SalvageLeaf(page, info, ptype);
        return;
      }
      if (mode_ == Mode::kCheck && (info.level > 0 || info.entryCount == 0) && !visited_.insert(ib).second) {
        ++index_.damagedPages;
        return;
      }
      for (std::size_t i = 0; i < info.entryCount && !Stopped(); ++i) {
        const ByteSpan entry = SubSpan(page, i * info.entrySize, info.entrySize);
        if (info.level > 0) {
          const std::uint64_t key = Id(entry, 0);
          Bounds child{key, bounds.high};
          if (i + 1 < info.entryCount) child.high = Id(SubSpan(page, (i + 1) * info.entrySize, info.entrySize), 0);
          if (!bounds.Hold(key) || (child.high && *child.high <= key)) ordered_ = false;
          Walk(Id(entry, 2 * header_.IdSize()), ptype, info.level - 1, child);
        } else if (ptype == kPageNbt) {
          const NodeEntry node = NodeEntryAt(entry, header_);
          InOrder(nodeKeys_, node.nid, bounds);
          if (mode_ == Mode::kCollect) index_.nodes.push_back(node);
          else if (parents_ != nullptr) parents_->Add(node.nidParent, node.nid);
        } else {
          const BlockEntry block = BlockEntryAt(entry, header_);
          InOrder(blockKeys_, block.bid, bounds);
          if (mode_ == Mode::kCollect) index_.blocks.push_back(block);
        }
      }
    } catch (const CorruptData&) {
      ++index_.damagedPages;
    }
  }

  bool Sound() const { return index_.damagedPages == 0 && ordered_; }

 private:
  std::uint64_t Id(ByteSpan entry, std::size_t offset) const { return IdAt(entry, offset, header_); }

  void SalvageLeaf(ByteSpan page, const BTreePage& info, std::uint8_t ptype) {
    for (std::size_t i = 0; i < info.entryCount; ++i) {
      const ByteSpan entry = SubSpan(page, i * info.entrySize, info.entrySize);
      if (ptype == kPageNbt) {
        const NodeEntry node = NodeEntryAt(entry, header_);
        if (PlausibleNode(node)) salvagedNodes.push_back(node);
      } else {
        const BlockEntry block = BlockEntryAt(entry, header_);
        if (PlausibleBlock(block)) salvagedBlocks.push_back(block);
      }
    }
  }

  bool PlausibleNode(const NodeEntry& node) const {
    // Block ids keep their reserved low bit clear; some internal nodes have no data at all.
    return KnownNidType(node.nid) && (node.nidParent == 0 || KnownNidType(node.nidParent)) &&
           (node.bidData & 1) == 0 && (node.bidSub & 1) == 0;
  }

  bool PlausibleBlock(const BlockEntry& block) const {
    const std::size_t align = header_.BlockAlign();
    const std::uint64_t span = (block.cb + header_.BlockTrailerSize() + align - 1) / align * align;
    return block.bid != 0 && block.cb != 0 && block.cb <= header_.MaxBlockData() && block.cb <= block.cbInflated &&
           block.ib >= kFirstScannedPage && block.ib % align == 0 && block.ib <= file_.Size() &&
           span <= file_.Size() - block.ib;
  }

  // Leaf keys rise from one entry to the next, across pages, and stay within their page's
  // bounds.
  void InOrder(std::optional<std::uint64_t>& last, std::uint64_t key, const Bounds& bounds) {
    if (!bounds.Hold(key) || (last && key <= *last)) ordered_ = false;
    last = key;
  }

  bool Stopped() const { return mode_ == Mode::kCheck && !Sound(); }

  const PstFile& file_;
  const Header& header_;
  BTreeIndex& index_;
  Mode mode_;
  ParentIndex* parents_;
  std::unordered_set<std::uint64_t> visited_;
  bool ordered_ = true;
  std::optional<std::uint64_t> nodeKeys_;
  std::optional<std::uint64_t> blockKeys_;
};

// Stable, so that of two entries with one key the first added (the trees') is kept.
template <class Entry, class Key>
void SortUnique(std::vector<Entry>& entries, Key key) {
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [&](const Entry& a, const Entry& b) { return key(a) == key(b); }),
                entries.end());
}

// A scan also finds the stale leaf pages of earlier versions of the trees. Of the scanned
// entries of one node, the one whose data block still exists and is the newest (block ids only
// grow) is the node as last written.
void PreferNewest(std::vector<NodeEntry>& nodes, const std::vector<BlockEntry>& blocks) {
  auto exists = [&blocks](std::uint64_t bid) { return HasBlock(blocks, bid); };
  std::stable_sort(nodes.begin(), nodes.end(), [&](const NodeEntry& a, const NodeEntry& b) {
    if (a.nid != b.nid) return a.nid < b.nid;
    const bool aLive = exists(a.bidData), bLive = exists(b.bidData);
    if (aLive != bLive) return aLive;
    return a.bidData > b.bidData;
  });
}

}  // namespace

bool KnownNidType(std::uint32_t nid) {
  const std::uint32_t type = nid & 0x1F;
  return nid > 0x1F && ((type >= 0x01 && type <= 0x13 && type != 0x09) || type == 0x1F);
}

NodeEntry NodeEntryAt(ByteSpan entry, const Header& header) {
  const std::size_t id = header.IdSize();
  NodeEntry node;
  node.nid = Le32(entry, 0);
  node.bidData = IdAt(entry, id, header);
  node.bidSub = IdAt(entry, 2 * id, header);
  node.nidParent = Le32(entry, 3 * id);
  return node;
}

BlockEntry BlockEntryAt(ByteSpan entry, const Header& header) {
  const std::size_t id = header.IdSize();
  BlockEntry block;
  block.bid = BlockKey(IdAt(entry, 0, header));
  block.ib = IdAt(entry, id, header);
  block.cb = Le16(entry, 2 * id);
  block.cbInflated = header.HasLargePages() ? Le16(entry, 2 * id + 2) : block.cb;
  return block;
}

bool CheckBTrees(const PstFile& file, const Header& header, ParentIndex& parents) {
  BTreeIndex counts;
  TreeReader reader(file, header, counts, TreeReader::Mode::kCheck, &parents);
  reader.Walk(header.nbtRoot.ib, kPageNbt, -1);
  reader.Walk(header.bbtRoot.ib, kPageBbt, -1);
  parents.Seal();
  return reader.Sound();
}

BTreeIndex LoadBTrees(const PstFile& file, const Header& header) {
  BTreeIndex index;
  TreeReader reader(file, header, index, TreeReader::Mode::kCollect);
  // The root's level is whatever its page says.
  reader.Walk(header.nbtRoot.ib, kPageNbt, -1);
  reader.Walk(header.bbtRoot.ib, kPageBbt, -1);
  const std::size_t treeNodes = index.nodes.size();
  if (index.damagedPages > 0) {
    reader.ScanLeaves();
    // Salvaged entries rank below the sound pages' and above the scan's, which may be stale.
    index.blocks.insert(index.blocks.end(), reader.salvagedBlocks.begin(), reader.salvagedBlocks.end());
    index.blocks.insert(index.blocks.end(), reader.recoveredBlocks.begin(), reader.recoveredBlocks.end());
    SortUnique(index.blocks, [](const BlockEntry& b) { return b.bid; });
    for (const NodeEntry& node : reader.salvagedNodes) {
      auto found = [&](std::uint64_t bid) { return bid == 0 || HasBlock(index.blocks, bid); };
      if (found(node.bidData) && found(node.bidSub))
        index.nodes.push_back(node);
    }
    index.recoveredEntries = index.nodes.size() - treeNodes + reader.salvagedBlocks.size() +
                             reader.recoveredNodes.size() + reader.recoveredBlocks.size();
    PreferNewest(reader.recoveredNodes, index.blocks);
    index.nodes.insert(index.nodes.end(), reader.recoveredNodes.begin(), reader.recoveredNodes.end());
  }
  SortUnique(index.nodes, [](const NodeEntry& n) { return n.nid; });
  SortUnique(index.blocks, [](const BlockEntry& b) { return b.bid; });
  return index;
}

}  // namespace Morwick::platform::pst
