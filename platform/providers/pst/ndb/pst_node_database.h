// The node database: the file's nodes, each a stream of data blocks with an optional tree of
// subnodes, found through the file's B-trees once they were checked, or through the index read
// from a damaged file.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/providers/pst/ndb/pst_block_cache.h"
#include "platform/providers/pst/ndb/pst_block_pool.h"
#include "platform/providers/pst/ndb/pst_btree.h"
#include "platform/providers/pst/ndb/pst_file.h"
#include "platform/providers/pst/ndb/pst_header.h"
#include "platform/providers/pst/ndb/pst_index_walk.h"
#include "platform/providers/pst/ndb/pst_inline_vector.h"

namespace Morwick::platform::pst {

// One leaf data block of a node's stream.
struct DataBlockRef {
  std::uint64_t bid = 0;
  std::uint32_t size = 0;
  // Where the index puts it, so that reading it takes no second lookup.
  std::uint16_t cb = 0;
  std::uint64_t ib = 0;

  BlockEntry Entry() const { return {bid, ib, cb, static_cast<std::uint16_t>(size)}; }
};

// One entry of a subnode tree.
struct SubnodeEntry {
  std::uint32_t nid = 0;
  std::uint64_t bidData = 0;
  std::uint64_t bidSub = 0;
};

// Most nodes are a single block with a subnode or two.
using DataBlockRefs = InlineVector<DataBlockRef, 2>;

// One XBLOCK under the XXBLOCK of a data tree, and where its leaves begin in the stream. A
// list of them ends with one past the last leaf, whose entry is empty.
struct DataTreePart {
  BlockEntry xblock;
  std::size_t firstBlock = 0;
  std::uint64_t start = 0;
};
using DataTreeParts = std::vector<DataTreePart>;
using SubnodeEntries = InlineVector<SubnodeEntry, 4>;

enum class OpenVerdict { kOk, kCannotOpen, kNotAStore, kUnsupportedVersion };

// The trees are checked at open (kChecked), or at the first lookup that needs it (kOnDemand):
// a caller that reads a node or two of the store, and lets it go, pays for those only.
enum class OpenDepth { kChecked, kOnDemand };

// An entry copied out of the index; compares equal to nullptr when there is none.
class BTreeLookup;

template <class Entry>
struct Found : std::optional<Entry> {
  using std::optional<Entry>::optional;
  Found(std::optional<Entry> entry) : std::optional<Entry>(std::move(entry)) {}
  friend bool operator==(const Found& found, std::nullptr_t) { return !found.has_value(); }
};

class NodeDatabase {
 public:
  static OpenVerdict Open(const std::filesystem::path& path, std::shared_ptr<const NodeDatabase>& out,
                          OpenDepth depth = OpenDepth::kChecked);
  ~NodeDatabase();

  const Header& GetHeader() const { return header_; }
  // Every entry, read anew from the trees each call: for tests and tools, not for a walk.
  std::vector<NodeEntry> Nodes() const;
  std::vector<BlockEntry> Blocks() const;
  std::size_t DamagedPages() const { return Index().damagedPages; }
  // False while a database opened on demand has had every lookup answered without the check.
  bool TreesChecked() const { return indexed_; }
  std::uint64_t FileSize() const { return file_->Size(); }
  // What the store's nodes hold of the blocks they read.
  BlockPool& Pool() const { return pool_; }

  Found<NodeEntry> FindNode(std::uint32_t nid) const;
  Found<BlockEntry> FindBlock(std::uint64_t bid) const;
  // The nodes whose entry names `parent` as their parent, in nid order.
  std::vector<std::uint32_t> ChildrenOf(std::uint32_t parent) const;
  // The same one at a time, valid while this database lives.
  ParentIndex::Cursor ChildCursorOf(std::uint32_t parent) const;

  // The block's data, checked against its trailer and decoded. CorruptData when it is missing
  // or damaged.
  ByteVector ReadBlock(std::uint64_t bid) const;
  // The same without a copy: the cache's own buffer, read, checked and decoded once while the
  // cache holds it.
  SharedBlock SharedReadBlock(const BlockEntry& block) const;
  // The same for a block that failed those checks, never cached: a block whose trailer is off
  // but whose checksum still matches its data, or, with checksumFailed set, one whose only
  // fault is its checksum, for a caller that checks its content piece by piece. CorruptData
  // on any other fault.
  ByteVector SalvageBlock(std::uint64_t bid, bool& checksumFailed) const;
  // The leaf blocks of a data tree (a data block, an XBLOCK or an XXBLOCK), in stream order.
  std::vector<DataBlockRef> DataTree(std::uint64_t bid) const;
  void DataTree(std::uint64_t bid, DataBlockRefs& out) const;
  // The same for a reader that holds a part at a time: the list of a table of a million rows
  // runs to megabytes. A tree of several XBLOCKs under an XXBLOCK lists them in `parts` and
  // leaves the leaves of the last in `out`; any other tree leaves `parts` empty and `out` whole.
  // Every leaf is checked all the same.
  void DataTree(std::uint64_t bid, DataBlockRefs& out, DataTreeParts& parts) const;
  // The leaves of parts[part], checked again, and against what `parts` recorded of them.
  void ReadDataTreePart(const DataTreeParts& parts, std::size_t part, DataBlockRefs& out) const;
  // The entries of a subnode tree (SLBLOCK or SIBLOCK), sorted by nid.
  std::vector<SubnodeEntry> SubnodeTree(std::uint64_t bid) const;
  void SubnodeTree(std::uint64_t bid, SubnodeEntries& out) const;

 private:
  NodeDatabase();
  // Checks the trees, and reads them whole when they are damaged, the first time it is asked.
  const BTreeIndex& Index() const;
  bool Paged() const {
    Index();
    return paged_;
  }
  // The block's data as stored, checked against its trailer, read straight into its buffer.
  SharedBlock ReadRaw(const BlockEntry& block, bool* checksumFailed = nullptr) const;
  // An XBLOCK, XXBLOCK, SLBLOCK or SIBLOCK: inflated when compressed, never encoded.
  SharedBlock ReadInternal(const BlockEntry& block) const;
  BlockEntry DataTreeEntry(std::uint64_t bid) const;
  // An XBLOCK or XXBLOCK `depth` levels below the root, checked to be one.
  SharedBlock ReadDataTreeBlock(const BlockEntry& block, int depth) const;
  // The leaves of a data block or an XBLOCK one level below the root.
  void CollectPart(const BlockEntry& block, DataBlockRefs& out) const;
  void CollectLeaves(ByteSpan xblock, DataBlockRefs& out) const;
  void CollectSubnodes(std::uint64_t bid, int depth, SubnodeEntries& out) const;
  std::uint64_t Id(ByteSpan data, std::size_t offset) const;
  // An entry of a subnode leaf whose checksum failed: a node id of a known type whose blocks
  // exist.
  bool PlausibleSubnode(const SubnodeEntry& entry) const;

  std::unique_ptr<PstFile> file_;
  Header header_;
  std::unique_ptr<BTreeLookup> lookup_;
  mutable std::once_flag indexOnce_;
  mutable std::atomic<bool> indexed_{false};
  // Set once indexed_ is: lookups go through lookup_ when paged_, through walk_'s index otherwise.
  mutable bool paged_ = false;
  // What the check found: the parents of the nodes (a folder's messages without a walk of the
  // whole tree) and, for a damaged file, the trees read whole. Shared with every other logon
  // to the same unchanged file.
  mutable std::shared_ptr<const IndexWalk> walk_;
  std::optional<StoreFileKey> walkKey_;
  // This logon among those open on the same file: their caches split one budget.
  std::shared_ptr<const std::atomic<std::size_t>> logons_;
  // Whatever the size of the file: some thousand message blocks, or 512 of the largest.
  static constexpr std::size_t kCachedBytes = std::size_t{4} << 20;
  mutable BlockCache cache_{kCachedBytes};
  // Some thousand blocks of 8 KiB, or 128 of 64 KiB: far more than any one read holds at once.
  static constexpr std::size_t kPoolBytes = std::size_t{8} << 20;
  mutable BlockPool pool_{kPoolBytes};
};

inline bool IsInternalBid(std::uint64_t bid) { return (bid & 2) != 0; }

}  // namespace Morwick::platform::pst
