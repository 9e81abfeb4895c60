/*
 * Cuts a node's byte stream into data blocks, builds the index tree above them, and writes the
 * tree that names a node's subnodes. Stream bytes gather in pending_ until a block fills and goes
 * to the NdbWriter, after which its bid and size are what stays in memory. Lower blocks are
 * written before the ones above, because a parent holds its children's bids. Finish therefore
 * comes last, after the final append, and SubnodeList::Write after the last Add.
 */
#include "platform/providers/pst/writer/pst_writer_data.h"

#include <algorithm>
#include <limits>

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kTypeData = 0x01;
constexpr std::uint8_t kTypeSubnode = 0x02;
constexpr std::size_t kTreeHeader = 8;
constexpr std::size_t kSlEntrySize = 24;
constexpr std::size_t kSiEntrySize = 16;
constexpr std::size_t kPerSlBlock = (NdbWriter::kMaxBlockData - kTreeHeader) / kSlEntrySize;
constexpr std::size_t kPerSiBlock = (NdbWriter::kMaxBlockData - kTreeHeader) / kSiEntrySize;
// Subnode ids handed out start above the fixed ones (the recipient and attachment tables).
constexpr std::uint32_t kFirstSubnodeIndex = 0x400;

// `total` counts the stream bytes below this block, not the whole stream when the block is one of
// several under an XXBLOCK. It is stored in 32 bits, so Finish checks the size first.
std::uint64_t WriteXBlock(NdbWriter& ndb, int level, const std::uint64_t* bids, std::size_t count,
                          std::uint64_t total) {
  ByteVector block(kTreeHeader + 8 * count, 0);
  block[0] = kTypeData;
  block[1] = static_cast<std::uint8_t>(level);
  Put16(&block[2], static_cast<std::uint16_t>(count));
  Put32(&block[4], static_cast<std::uint32_t>(total));
  for (std::size_t i = 0; i < count; ++i) Put64(&block[kTreeHeader + 8 * i], bids[i]);
  return ndb.WriteInternalBlock(block);
}

// Leaves of 4 KiB-page files are larger, and so are the XBLOCKs over them.
std::size_t BidsPerXBlock(const NdbWriter& ndb) { return (ndb.MaxDataBlock() - kTreeHeader) / 8; }

}  // namespace

void DataTreeWriter::Append(ByteSpan bytes) {
  while (!bytes.empty()) {
    // pending_ is flushed as soon as it is full, so there is room for at least one byte here and
    // the loop advances. With a limit of 8176, appending 10000 bytes writes one block and keeps
    // 1824 pending.
    const std::size_t n = std::min(bytes.size(), ndb_.MaxDataBlock() - pending_.size());
    pending_.insert(pending_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    bytes = bytes.subspan(n);
    if (pending_.size() == ndb_.MaxDataBlock()) FlushPending();
  }
}

void DataTreeWriter::AppendBlock(ByteSpan block) {
  // Earlier bytes must become their own, possibly short, leaf first, or the stream would come out
  // in the wrong order.
  FlushPending();
  if (block.empty()) return;
  leaves_.push_back(ndb_.WriteDataBlock(block));
  leafSizes_.push_back(static_cast<std::uint32_t>(block.size()));
  total_ += block.size();
}

void DataTreeWriter::FlushPending() {
  if (pending_.empty()) return;
  leaves_.push_back(ndb_.WriteDataBlock(pending_));
  leafSizes_.push_back(static_cast<std::uint32_t>(pending_.size()));
  total_ += pending_.size();
  pending_.clear();
}

std::uint64_t DataTreeWriter::Finish() {
  FlushPending();
  if (leaves_.empty()) return 0;
  // A lone block needs no index: its own bid stands for the stream.
  if (leaves_.size() == 1) return leaves_.front();
  if (total_ > std::numeric_limits<std::uint32_t>::max())
    throw PstWriteError("a value of 4 GiB or more does not fit a data tree");
  const std::size_t perXBlock = BidsPerXBlock(ndb_);
  if (leaves_.size() <= perXBlock) return WriteXBlock(ndb_, 1, leaves_.data(), leaves_.size(), total_);
  if (leaves_.size() > perXBlock * perXBlock) throw PstWriteError("data tree too large");
  std::vector<std::uint64_t> xblocks;
  for (std::size_t first = 0; first < leaves_.size(); first += perXBlock) {
    const std::size_t count = std::min(perXBlock, leaves_.size() - first);
    std::uint64_t size = 0;
    // Leaf sizes are summed rather than computed, since AppendBlock and flushes leave blocks of
    // unequal length.
    for (std::size_t i = first; i < first + count; ++i) size += leafSizes_[i];
    xblocks.push_back(WriteXBlock(ndb_, 1, &leaves_[first], count, size));
  }
  return WriteXBlock(ndb_, 2, xblocks.data(), xblocks.size(), total_);
}

void SubnodeList::Add(std::uint32_t nid, NodeRef ref) { entries_.push_back({nid, ref}); }

std::uint32_t SubnodeList::NewNid(std::uint32_t type) {
  if (nextIndex_ < kFirstSubnodeIndex) nextIndex_ = kFirstSubnodeIndex;
  // The low five bits hold the type, the rest the index. The first id of type 5 is 0x400 << 5 | 5
  // = 0x8005. One counter serves all types, so two calls do not share an index.
  return (nextIndex_++ << 5) | (type & 0x1F);
}

std::uint64_t SubnodeList::Write(NdbWriter& ndb) {
  if (entries_.empty()) return 0;
  // Entries go out in id order, which also puts duplicates side by side for the check below.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.nid < b.nid; });
  for (std::size_t i = 1; i < entries_.size(); ++i)
    if (entries_[i].nid == entries_[i - 1].nid) throw PstWriteError("two subnodes of one id");
  if (entries_.size() > kPerSlBlock * kPerSiBlock) throw PstWriteError("too many subnodes in one node");
  std::vector<std::pair<std::uint32_t, std::uint64_t>> leaves;
  for (std::size_t first = 0; first < entries_.size(); first += kPerSlBlock) {
    const std::size_t count = std::min(kPerSlBlock, entries_.size() - first);
    ByteVector block(kTreeHeader + kSlEntrySize * count, 0);
    block[0] = kTypeSubnode;
    Put16(&block[2], static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) {
      std::uint8_t* e = &block[kTreeHeader + kSlEntrySize * i];
      Put64(e, entries_[first + i].nid);
      Put64(e + 8, entries_[first + i].ref.bidData);
      Put64(e + 16, entries_[first + i].ref.bidSub);
    }
    // The first id in a leaf is its key in the SIBLOCK.
    leaves.emplace_back(entries_[first].nid, ndb.WriteInternalBlock(block));
  }
  if (leaves.size() == 1) return leaves.front().second;
  ByteVector block(kTreeHeader + kSiEntrySize * leaves.size(), 0);
  block[0] = kTypeSubnode;
  block[1] = 1;
  Put16(&block[2], static_cast<std::uint16_t>(leaves.size()));
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    Put64(&block[kTreeHeader + kSiEntrySize * i], leaves[i].first);
    Put64(&block[kTreeHeader + kSiEntrySize * i + 8], leaves[i].second);
  }
  return ndb.WriteInternalBlock(block);
}

}  // namespace Morwick::platform::pst
