/*
 * Builds small 4 KiB-page stores in memory, byte by byte, as input for tests. Blocks are appended
 * to one growing body as they are added, each at an offset that goes into its own trailer
 * signature, while nodes are only noted. Finish then sorts both lists, writes the block tree and
 * the node tree behind the blocks, and fills in the header last, since it needs the two root
 * offsets and the final size. Offsets into the body are thus file offsets throughout.
 */
#include "platform/providers/pst/ndb/pst_large_page_testutil.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "platform/providers/pst/ndb/pst_crc.h"

namespace Morwick::platform::pst::large_page {
namespace {

// Offsets of the 4 KiB B-tree page: the entries, then cEnt(2) cEntMax(2) cbEnt(1) cLevel(1),
// then the trailer: ptype, ptypeRepeat, wSig(2), dwCRC(4) of the 4072 bytes before it, bid(8).
constexpr std::size_t kCountsAt = 4056;
constexpr std::size_t kTrailerAt = 4072;
// The block trailer: cb(2) wSig(2) dwCRC(4) bid(8), two bytes seen as 2, cbInflated(2), four zero.
constexpr std::size_t kBlockTrailer = 24;

// Folds the low 32 bits of ib ^ bid into 16: ib 0x12340 with bid 4 gives 0x12344, then 0x0001 ^
// 0x2344 = 0x2345. Equal arguments give 0.
std::uint16_t Signature(std::uint64_t ib, std::uint64_t bid) {
  ib ^= bid;
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(ib >> 16) ^ static_cast<std::uint16_t>(ib));
}

// A multiple of `to` stays as it is: 512 gives 512 and 513 gives 1024 for a unit of 512. `to` must
// not be zero.
std::uint64_t RoundUp(std::uint64_t v, std::uint64_t to) { return (v + to - 1) / to * to; }

}  // namespace


Bytes Deflate(const Bytes& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6) != Z_OK)
    throw std::runtime_error("compress2 failed");
  // compress2 has lowered `size` from the upper bound to the bytes really written.
  out.resize(size);
  return out;
}

// Lays the entries out at a stride of `entrySize`; they must end before the counts, so a page
// takes at most 126 entries of 32 bytes or 169 of 24.
Bytes PageBytes(std::uint8_t ptype, int level, const std::vector<Bytes>& entries, std::size_t entrySize,
                std::uint64_t ib) {
  Bytes page(kPageSize);
  for (std::size_t i = 0; i < entries.size(); ++i)
    std::copy(entries[i].begin(), entries[i].end(), page.begin() + static_cast<std::ptrdiff_t>(i * entrySize));
  Put16(page, kCountsAt, static_cast<std::uint16_t>(entries.size()));
  Put16(page, kCountsAt + 2, static_cast<std::uint16_t>(kCountsAt / entrySize));
  page[kCountsAt + 4] = static_cast<std::uint8_t>(entrySize);
  page[kCountsAt + 5] = static_cast<std::uint8_t>(level);
  page[kTrailerAt] = ptype;
  page[kTrailerAt + 1] = ptype;
  // The page's offset doubles as its bid, so this signature comes out as 0.
  Put16(page, kTrailerAt + 2, Signature(ib, ib));
  // The checksum covers the entries and the counts, so it has to follow every write below the
  // trailer.
  Put32(page, kTrailerAt + 4, ComputeCrc(0, std::span(page).first(kTrailerAt)));
  Put64(page, kTrailerAt + 8, ib);
  return page;
}

Bytes NodeEntryBytes(std::uint32_t nid, std::uint64_t bidData, std::uint64_t bidSub, std::uint32_t parent) {
  Bytes e(32);
  Put64(e, 0, nid);
  Put64(e, 8, bidData);
  Put64(e, 16, bidSub);
  Put32(e, 24, parent);
  return e;
}

// `cb` is the size as stored, without trailer or padding; `cbInflated` is the size once inflated.
Bytes BlockEntryBytes(std::uint64_t bid, std::uint64_t ib, std::uint16_t cb, std::uint16_t cbInflated) {
  Bytes e(24);
  Put64(e, 0, bid);
  Put64(e, 8, ib);
  Put16(e, 16, cb);
  Put16(e, 18, cbInflated);
  Put16(e, 20, 1);  // cRef
  return e;
}

Bytes BranchEntryBytes(std::uint64_t key, std::uint64_t ib) {
  Bytes e(24);
  Put64(e, 0, key);
  Put64(e, 8, ib);  // the child page's bid; these fixtures use its offset
  Put64(e, 16, ib);
  return e;
}

// The trailer sits at the very end of the rounded-up block, with the padding between it and the
// data: 488 stored bytes fill 512 exactly, 489 take 1024. The checksum covers the stored bytes
// alone, not the padding.
Bytes BlockBytes(const Bytes& stored, std::uint64_t bid, std::uint64_t ib, std::uint16_t cbInflated) {
  Bytes block(RoundUp(stored.size() + kBlockTrailer, kBlockAlign));
  std::copy(stored.begin(), stored.end(), block.begin());
  const std::size_t t = block.size() - kBlockTrailer;
  Put16(block, t, static_cast<std::uint16_t>(stored.size()));
  Put16(block, t + 2, Signature(ib, bid));
  Put32(block, t + 4, ComputeCrc(0, stored));
  Put64(block, t + 8, bid);
  Put16(block, t + 16, 2);
  Put16(block, t + 18, cbInflated);
  return block;
}

std::uint64_t StoreBuilder::Allocate(std::size_t size, std::size_t align) {
  const std::uint64_t ib = RoundUp(body_.size(), align);
  body_.resize(ib + size);
  return ib;
}

StoreBuilder::Placed StoreBuilder::AddStoredBlock(std::uint64_t bid, const Bytes& stored, std::uint16_t cbInflated) {
  // The offset is worked out before the space is taken because the trailer's signature depends on
  // it; Allocate then arrives at the same one, as the body has not grown in between.
  const std::uint64_t ib = RoundUp(body_.size(), kBlockAlign);
  const Bytes block = BlockBytes(stored, bid, ib, cbInflated);
  Allocate(block.size(), kBlockAlign);
  std::copy(block.begin(), block.end(), body_.begin() + static_cast<std::ptrdiff_t>(ib));
  blocks_.push_back({bid, ib, static_cast<std::uint16_t>(stored.size()), cbInflated});
  return {ib, block.size()};
}

StoreBuilder::Placed StoreBuilder::AddBlock(std::uint64_t bid, const Bytes& content, bool compress) {
  if (compress) {
    const Bytes packed = Deflate(content);
    // Content that deflate does not shrink is stored raw, its two sizes then being equal.
    if (packed.size() < content.size()) return AddStoredBlock(bid, packed, static_cast<std::uint16_t>(content.size()));
  }
  return AddStoredBlock(bid, content, static_cast<std::uint16_t>(content.size()));
}

void StoreBuilder::AddNode(std::uint32_t nid, std::uint64_t bidData, std::uint64_t bidSub, std::uint32_t parent) {
  nodes_.push_back({nid, bidData, bidSub, parent});
}

StoreBuilder::Built StoreBuilder::Finish() const {
  // The trees and header go into a copy, so the builder keeps only its blocks and can take more
  // before another Finish.
  StoreBuilder out = *this;
  auto blocks = blocks_;
  auto nodes = nodes_;
  std::sort(blocks.begin(), blocks.end(), [](const BlockRow& a, const BlockRow& b) { return a.bid < b.bid; });
  std::sort(nodes.begin(), nodes.end(), [](const NodeRow& a, const NodeRow& b) { return a.nid < b.nid; });

  // Two leaves and a root per tree; `rows` of one tree split at its middle.
  auto writeTree = [&out](std::uint8_t ptype, const std::vector<Bytes>& rows, const std::vector<std::uint64_t>& keys,
                          std::size_t entrySize) {
    // Rounded up so that the first leaf gets the odd row: 5 rows split into 3 and 2. A single row
    // makes one leaf, and no rows make none, leaving an empty root.
    const std::size_t half = (rows.size() + 1) / 2;
    std::vector<Bytes> branch;
    for (std::size_t from = 0; from < rows.size(); from += half) {
      const std::vector<Bytes> part(rows.begin() + static_cast<std::ptrdiff_t>(from),
                                    rows.begin() + static_cast<std::ptrdiff_t>(std::min(rows.size(), from + half)));
      // Pages share the blocks' 512-byte allocation units, so a leaf need not start on 4 KiB.
      const std::uint64_t ib = out.Allocate(kPageSize, kBlockAlign);
      const Bytes page = PageBytes(ptype, 0, part, entrySize, ib);
      std::copy(page.begin(), page.end(), out.body_.begin() + static_cast<std::ptrdiff_t>(ib));
      // A branch entry carries the first key of its leaf, which is the lowest because the rows
      // come sorted.
      branch.push_back(BranchEntryBytes(keys[from], ib));
    }
    const std::uint64_t root = out.Allocate(kPageSize, kPageSize);
    const Bytes page = PageBytes(ptype, 1, branch, 24, root);
    std::copy(page.begin(), page.end(), out.body_.begin() + static_cast<std::ptrdiff_t>(root));
    return root;
  };
  std::vector<Bytes> rows;
  std::vector<std::uint64_t> keys;
  for (const BlockRow& b : blocks) {
    rows.push_back(BlockEntryBytes(b.bid, b.ib, b.cb, b.cbInflated));
    keys.push_back(b.bid);
  }
  const std::uint64_t bbtRoot = writeTree(kBbt, rows, keys, 24);
  rows.clear();
  keys.clear();
  for (const NodeRow& n : nodes) {
    rows.push_back(NodeEntryBytes(n.nid, n.bidData, n.bidSub, n.parent));
    keys.push_back(n.nid);
  }
  const std::uint64_t nbtRoot = writeTree(kNbt, rows, keys, 32);

  Bytes& file = out.body_;
  const std::uint8_t magic[] = {'!', 'B', 'D', 'N'};
  std::copy(std::begin(magic), std::end(magic), file.begin());
  file[8] = 'S';
  file[9] = 'O';
  Put16(file, 10, out.version_);
  Put16(file, 12, 19);  // wVerClient
  file[14] = 1;
  // Taken only after both trees are in place, so that the recorded end of file includes them.
  file[15] = 1;
  // The Unicode header's root: ibFileEof, then the two trees' BREFs.
  Put64(file, 184, file.size());
  Put64(file, 216, nbtRoot);
  Put64(file, 224, nbtRoot);
  Put64(file, 232, bbtRoot);
  Put64(file, 240, bbtRoot);
  file[512] = 0x80;  // bSentinel
  file[513] = 0;     // bCryptMethod
  return {file, nbtRoot, bbtRoot};
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace Morwick::platform::pst::large_page
