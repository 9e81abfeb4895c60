/*
 * Writes a store from front to back and closes it with its indexes. Blocks and pages get their
 * place from Allocate, which steps over the spots kept for map pages, and go through Put into a
 * buffer that Flush writes out. Each block also adds an entry to the block index, while nodes are
 * collected in memory. Finish then writes both trees, and after them the maps and the header,
 * which record what the rest used; the file is not complete without it.
 */
#include "platform/providers/pst/writer/pst_writer_ndb.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <zlib.h>

#include "platform/providers/pst/ndb/pst_crc.h"

namespace Morwick::platform::pst {
namespace {

constexpr std::size_t kFlushAt = 4 << 20;

constexpr std::uint8_t kPageBbt = 0x80, kPageNbt = 0x81, kPagePMap = 0x83, kPageAMap = 0x84;
// What Outlook records for a block that one node refers to.
constexpr std::uint16_t kBlockRefCount = 2;

// Where the counters of the header start per node type; an index below it is never handed out.
constexpr std::uint32_t FirstNidIndex(std::uint32_t type) {
  // These are indexes, not ids: an id is the index shifted left by five with the type in the low
  // bits, so index 0x10000 of type 4 is id 0x200004.
  switch (type) {
    case 0x02: return 0x400;    // normal folder
    case 0x03: return 0x4000;   // search folder
    case 0x04: return 0x10000;  // normal message
    case 0x08: return 0x8000;   // associated message
    default: return 0x400;
  }
}

std::uint64_t RoundUp(std::uint64_t v, std::uint64_t align) { return (v + align - 1) / align * align; }

// Bits run from the high end of each byte: bit 10 is mask 0x20 of byte 1.
void SetBit(std::vector<std::uint8_t>& map, std::size_t bit, bool used) {
  const auto mask = static_cast<std::uint8_t>(0x80 >> (bit % 8));
  map[bit / 8] = static_cast<std::uint8_t>(used ? (map[bit / 8] | mask) : (map[bit / 8] & ~mask));
}

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The zlib stream Outlook stores for a compressed block; empty when zlib fails, which leaves
// the block as it is.
ByteVector Deflated(ByteSpan data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  ByteVector out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  out.resize(size);
  return out;
}

}  // namespace

std::uint16_t TrailerSignature(std::uint64_t ib, std::uint64_t bid) {
  // Folds the low 32 bits into 16: offset 0x124400 and bid 8 give 0x124408, then 0x0012 ^ 0x4408 =
  // 0x441A. The offset is part of it, so space must be allocated before a trailer is made.
  ib ^= bid;
  return static_cast<std::uint16_t>(static_cast<std::uint16_t>(ib >> 16) ^ static_cast<std::uint16_t>(ib));
}

// SlotMapsEnd reads layout_ and amapCoverage_, so these must stay declared ahead of eof_ and
// bufferStart_. A map bit stands for amapUnit bytes: 496 map bytes at 64 bytes a bit cover 253952.
// Writing starts behind the first slot's map pages; Finish fills those and the header in.
NdbWriter::NdbWriter(const std::filesystem::path& path, CryptMethod crypt, StoreFormat format)
    : crypt_(crypt),
      format_(format),
      layout_(LayoutOf(format.pages)),
      amapCoverage_(layout_.pageData * 8 * layout_.amapUnit),
      bbtPerPage_(layout_.btEntries / layout_.bbtEntry),
      nbtPerPage_(layout_.btEntries / layout_.nbtEntry),
      branchPerPage_(layout_.btEntries / layout_.branchEntry),
      eof_(SlotMapsEnd(0)),
      bufferStart_(SlotMapsEnd(0)) {
  // Checked before the open, whose O_TRUNC would already have emptied an existing file.
  if (format_.compress && format_.pages != PageSize::k4096)
    throw PstWriteError("only a file of 4 KiB pages can hold compressed blocks");
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) throw PstWriteError(ErrnoText(("cannot create " + path.string()).c_str()));
  for (std::uint32_t t = 0; t < 32; ++t) nextNid_[t] = FirstNidIndex(t);
  bbtLeaf_.assign(layout_.page, 0);
}

NdbWriter::~NdbWriter() {
  // Without Finish, bytes still in the buffer are dropped and the file has no header.
  if (fd_ >= 0) ::close(fd_);
}

std::uint64_t NdbWriter::SlotStart(std::size_t slot) const { return layout_.firstAMap + slot * amapCoverage_; }

// The map pages that open a slot: its AMap, and in 512-byte-page files a PMap in every eighth.
std::uint64_t NdbWriter::SlotMapsEnd(std::size_t slot) const {
  const bool pmap = layout_.pmapInterval != 0 && slot % layout_.pmapInterval == 0;
  return SlotStart(slot) + (pmap ? 2 : 1) * layout_.page;
}

std::size_t NdbWriter::SlotOf(std::uint64_t ib) const {
  return static_cast<std::size_t>((ib - layout_.firstAMap) / amapCoverage_);
}

std::uint64_t NdbWriter::Allocate(std::size_t size, std::size_t align) {
  // Looks for the first aligned place at or after the end where the whole request fits in one slot
  // behind its map pages. The size must fit in such a slot, or the search does not end.
  std::uint64_t pos = RoundUp(eof_, align);
  for (;;) {
    const std::size_t slot = SlotOf(pos);
    if (pos < SlotMapsEnd(slot)) {
      pos = RoundUp(SlotMapsEnd(slot), align);
    } else if (pos + size > SlotStart(slot + 1)) {
      // Crossing into the next slot would cover its map page. With slot 1 at 271360 and one
      // 512-byte map page, 512 bytes wanted at 271040 go to 271872, and the 320 bytes before the
      // slot become a gap.
      pos = RoundUp(SlotMapsEnd(slot + 1), align);
    } else {
      break;
    }
  }
  // What is skipped is free, except the map pages themselves.
  std::uint64_t at = eof_;
  while (at < pos) {
    const std::size_t slot = SlotOf(at);
    if (at < SlotMapsEnd(slot)) {
      at = SlotMapsEnd(slot);
      continue;
    }
    // Gaps are cut at slot borders and recorded in rising order; WriteMaps relies on both.
    const std::uint64_t end = std::min(pos, SlotStart(slot + 1));
    gaps_.emplace_back(at, end - at);
    freeBytes_ += end - at;
    at = end;
  }
  eof_ = pos + size;
  return pos;
}

void NdbWriter::Put(std::uint64_t ib, ByteSpan bytes) {
  // ib must not lie before bufferStart_. Places come from Allocate in rising order, and bytes
  // skipped in between become zeros through the resize.
  const std::size_t at = static_cast<std::size_t>(ib - bufferStart_);
  if (buffer_.size() < at + bytes.size()) buffer_.resize(at + bytes.size(), 0);
  std::memcpy(buffer_.data() + at, bytes.data(), bytes.size());
  if (buffer_.size() >= kFlushAt) Flush();
}

void NdbWriter::Flush() {
  if (!buffer_.empty()) {
    // Skipped bytes at the end of the buffer are written as zeros when the next data comes.
    WriteAt(bufferStart_, buffer_);
    bufferStart_ += buffer_.size();
    buffer_.clear();
  }
}

void NdbWriter::WriteAt(std::uint64_t ib, ByteSpan bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pwrite may take fewer bytes than asked, so the loop goes on from done. Passing the offset
    // each time lets the maps and the header be written at earlier places.
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(ib + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw PstWriteError(ErrnoText("cannot write the store"));
    done += static_cast<std::size_t>(n);
  }
}

std::uint64_t NdbWriter::WriteBlock(ByteSpan data, std::uint64_t bid) {
  if (data.size() > MaxDataBlock()) throw PstWriteError("block larger than the format allows");
  // Only data blocks are obfuscated and compressed; the readers undo the compression first.
  const bool external = (bid & 2) == 0;
  // The bit of value 2 in a block id marks an internal block, which is stored as it stands.
  if (!external || (crypt_ == CryptMethod::kNone && !format_.compress)) {
    PutBlock(data, data.size(), bid);
    return bid;
  }
  ByteVector plain(data.begin(), data.end());
  EncodeBlock(crypt_, bid, plain);
  if (format_.compress) {
    const ByteVector packed = Deflated(plain);
    // Kept only when strictly smaller, so the stored and inflated sizes differ exactly when a
    // block is compressed.
    if (!packed.empty() && packed.size() < plain.size()) {
      PutBlock(packed, plain.size(), bid);
      return bid;
    }
  }
  PutBlock(plain, plain.size(), bid);
  return bid;
}

void NdbWriter::PutBlock(ByteSpan stored, std::size_t inflated, std::uint64_t bid) {
  const std::size_t trailer = layout_.blockTrailer;
  // The trailer ends the last aligned unit, with zeros before it: 100 bytes and a 16-byte trailer
  // at 64-byte alignment take 128, with the trailer at 112.
  const std::size_t onDisk = RoundUp(stored.size() + trailer, layout_.blockAlign);
  const std::uint64_t ib = Allocate(onDisk, layout_.blockAlign);
  std::vector<std::uint8_t> raw(onDisk, 0);
  std::memcpy(raw.data(), stored.data(), stored.size());
  std::uint8_t* t = raw.data() + onDisk - trailer;
  Put16(t, static_cast<std::uint16_t>(stored.size()));
  Put16(t + 2, TrailerSignature(ib, bid));
  // Covers the stored bytes alone; the zero padding is in neither the CRC nor the recorded sizes.
  Put32(t + 4, ComputeCrc(0, stored));
  Put64(t + 8, bid);
  // The 4 KiB-page trailer also gives the size the block inflates to.
  if (layout_.inflatedSizes) Put16(t + 18, static_cast<std::uint16_t>(inflated));
  Put(ib, raw);
  AddBbtEntry(bid, ib, stored.size(), inflated);
}

std::uint64_t NdbWriter::WriteDataBlock(ByteSpan data) {
  // Stepping by 4 keeps the two low bits clear for the internal mark. Both kinds share the
  // counter: a data block 4, an internal block 8 | 2 = 10, then a data block 12.
  const std::uint64_t bid = nextBid_;
  nextBid_ += 4;
  return WriteBlock(data, bid);
}

std::uint64_t NdbWriter::WriteInternalBlock(ByteSpan data) {
  const std::uint64_t bid = nextBid_ | 2;
  nextBid_ += 4;
  return WriteBlock(data, bid);
}

void NdbWriter::AddNode(std::uint32_t nid, NodeRef ref, std::uint32_t nidParent) {
  ReserveNid(nid);
  nodes_.push_back({nid, ref, nidParent});
}

void NdbWriter::ReserveNid(std::uint32_t nid) {
  std::uint32_t& next = nextNid_[nid & 0x1F];
  // Id 0x200024 is type 4, index 0x10001, so the counter rises to at least 0x10002; a lower id
  // leaves it alone.
  next = std::max(next, (nid >> 5) + 1);
}

// The page must be complete up to its trailer, since the CRC is taken here. Pages draw ids from
// their own counter and get no block index entry, so writing index pages adds nothing to the
// index.
NdbWriter::BtEntry NdbWriter::WritePage(std::vector<std::uint8_t>& page, std::uint8_t ptype, std::uint64_t firstKey) {
  const std::uint64_t ib = Allocate(layout_.page, layout_.page);
  const std::uint64_t bid = nextPageBid_;
  nextPageBid_ += 4;
  std::uint8_t* t = page.data() + layout_.pageData;
  t[0] = ptype;
  t[1] = ptype;
  Put16(t + 2, TrailerSignature(ib, bid));
  Put32(t + 4, ComputeCrc(0, ByteSpan(page.data(), layout_.pageData)));
  Put64(t + 8, bid);
  Put(ib, page);
  return {firstKey, bid, ib};
}

void NdbWriter::PutBtCounts(std::vector<std::uint8_t>& page, std::size_t count, std::size_t max, std::size_t entrySize,
                            int level) const {
  std::uint8_t* f = page.data() + layout_.btEntries;
  if (layout_.wideCounts) {
    Put16(f, static_cast<std::uint16_t>(count));
    Put16(f + 2, static_cast<std::uint16_t>(max));
    f += 2;
  } else {
    f[0] = static_cast<std::uint8_t>(count);
    f[1] = static_cast<std::uint8_t>(max);
  }
  f[2] = static_cast<std::uint8_t>(entrySize);
  f[3] = static_cast<std::uint8_t>(level);
}

// Block ids only grow, so the leaves of the block index are written as soon as they fill.
void NdbWriter::AddBbtEntry(std::uint64_t bid, std::uint64_t ib, std::size_t cb, std::size_t inflated) {
  if (bbtLeafCount_ == 0) bbtLeafFirst_ = bid;
  std::uint8_t* e = bbtLeaf_.data() + bbtLeafCount_ * layout_.bbtEntry;
  Put64(e, bid);
  Put64(e + 8, ib);
  Put16(e + 16, static_cast<std::uint16_t>(cb));
  // 4 KiB-page files give the inflated size between the stored one and the reference count.
  if (layout_.inflatedSizes) {
    Put16(e + 18, static_cast<std::uint16_t>(inflated));
    Put16(e + 20, kBlockRefCount);
  } else {
    Put16(e + 18, kBlockRefCount);
  }
  if (++bbtLeafCount_ == bbtPerPage_) FlushBbtLeaf();
}

void NdbWriter::FlushBbtLeaf() {
  if (bbtLeafCount_ == 0) return;
  std::vector<std::uint8_t> page = std::move(bbtLeaf_);
  PutBtCounts(page, bbtLeafCount_, bbtPerPage_, layout_.bbtEntry, 0);
  bbtLeaf_.assign(layout_.page, 0);
  bbtLeafCount_ = 0;
  bbtLeaves_.push_back(WritePage(page, kPageBbt, bbtLeafFirst_));
}

NdbWriter::BtEntry NdbWriter::WriteTree(std::vector<BtEntry> level, std::uint8_t ptype, int levelNumber) {
  // Groups each level under branch pages until one page is left. With 20 entries a page, 45 leaves
  // get 3 branches, then 1 root at level 2; a single leaf is its own root. The list must not be
  // empty.
  while (level.size() > 1) {
    std::vector<BtEntry> upper;
    for (std::size_t first = 0; first < level.size(); first += branchPerPage_) {
      const std::size_t count = std::min(branchPerPage_, level.size() - first);
      std::vector<std::uint8_t> page(layout_.page, 0);
      for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t* e = page.data() + i * layout_.branchEntry;
        Put64(e, level[first + i].key);
        Put64(e + 8, level[first + i].bid);
        Put64(e + 16, level[first + i].ib);
      }
      PutBtCounts(page, count, branchPerPage_, layout_.branchEntry, levelNumber);
      upper.push_back(WritePage(page, ptype, level[first].key));
    }
    level = std::move(upper);
    ++levelNumber;
  }
  return level.front();
}

NdbWriter::BtEntry NdbWriter::WriteNbt() {
  // Nodes arrive in the order they were added; the index needs rising ids, and sorting puts equal
  // ids side by side for the check below.
  std::sort(nodes_.begin(), nodes_.end(), [](const NbtEntry& a, const NbtEntry& b) { return a.nid < b.nid; });
  for (std::size_t i = 1; i < nodes_.size(); ++i)
    if (nodes_[i].nid == nodes_[i - 1].nid) throw PstWriteError("two nodes of one id");
  std::vector<BtEntry> leaves;
  // The test on first == 0 gives a store without nodes one empty leaf, so WriteTree has a root to
  // return.
  for (std::size_t first = 0; first < nodes_.size() || first == 0; first += nbtPerPage_) {
    const std::size_t count = std::min(nbtPerPage_, nodes_.size() - first);
    std::vector<std::uint8_t> page(layout_.page, 0);
    for (std::size_t i = 0; i < count; ++i) {
      const NbtEntry& n = nodes_[first + i];
      std::uint8_t* e = page.data() + i * layout_.nbtEntry;
      Put64(e, n.nid);
      Put64(e + 8, n.ref.bidData);
      Put64(e + 16, n.ref.bidSub);
      Put32(e + 24, n.parent);
    }
    PutBtCounts(page, count, nbtPerPage_, layout_.nbtEntry, 0);
    leaves.push_back(WritePage(page, kPageNbt, count > 0 ? nodes_[first].nid : 0));
    if (count == 0) break;
  }
  return WriteTree(std::move(leaves), kPageNbt, 1);
}

// Map pages carry no signature, and their back pointer is their own offset.
void NdbWriter::SealMapPage(std::vector<std::uint8_t>& page, std::uint8_t ptype, std::uint64_t ib) const {
  std::uint8_t* t = page.data() + layout_.pageData;
  // The page map comes in filled with 0xFF throughout, so its trailer must be cleared first.
  std::fill(t, page.data() + page.size(), 0);
  t[0] = t[1] = ptype;
  Put32(t + 4, ComputeCrc(0, ByteSpan(page.data(), layout_.pageData)));
  Put64(t + 8, ib);
}

std::size_t NdbWriter::MapSlots() const {
  return static_cast<std::size_t>((eof_ - layout_.firstAMap + amapCoverage_ - 1) / amapCoverage_);
}

void NdbWriter::WriteMaps() {
  const std::size_t slots = MapSlots();
  std::size_t gap = 0;
  for (std::size_t slot = 0; slot < slots; ++slot) {
    const std::uint64_t start = SlotStart(slot);
    const std::uint64_t end = std::min(eof_, SlotStart(slot + 1));
    std::vector<std::uint8_t> page(layout_.page, 0);
    auto mark = [&](std::uint64_t from, std::uint64_t to, bool used) {
      auto bit = static_cast<std::size_t>((from - start) / layout_.amapUnit);
      const auto last = static_cast<std::size_t>((to - start) / layout_.amapUnit);
      // Single bits up to a byte border, whole bytes, then single bits again: bits 5 to 19 are set
      // as 5 to 7, byte 1, and 16 to 19.
      for (; bit < last && bit % 8 != 0; ++bit) SetBit(page, bit, used);
      for (; bit + 8 <= last; bit += 8) page[bit / 8] = used ? 0xFF : 0x00;
      for (; bit < last; ++bit) SetBit(page, bit, used);
    };
    // Marks the whole stretch used, map pages included, then clears the gaps. As gaps are sorted
    // and never cross slots, one cursor serves the whole loop. Bits past the end of the file stay
    // 0, that is free.
    mark(start, end, true);
    while (gap < gaps_.size() && gaps_[gap].first < end) {
      mark(gaps_[gap].first, gaps_[gap].first + gaps_[gap].second, false);
      ++gap;
    }
    SealMapPage(page, kPageAMap, start);
    WriteAt(start, page);
    if (layout_.pmapInterval != 0 && slot % layout_.pmapInterval == 0) {
      // The page map is no longer consulted; readers expect it present and all pages taken.
      std::vector<std::uint8_t> pmap(layout_.page, 0xFF);
      SealMapPage(pmap, kPagePMap, start + layout_.page);
      WriteAt(start + layout_.page, pmap);
    }
  }
  // The space the last map covers past the end of the file is free too.
  freeBytes_ += SlotStart(slots) - eof_;
}

void NdbWriter::WriteHeader(const BtEntry& nbt, const BtEntry& bbt) {
  // Needs the final counters and freeBytes_, so it runs after the trees and WriteMaps.
  std::vector<std::uint8_t> h(layout_.firstAMap, 0);
  std::memcpy(h.data(), "!BDN", 4);
  h[8] = 'S';
  h[9] = format_.ost ? 'O' : 'M';
  Put16(&h[10], layout_.version);
  Put16(&h[12], 19);   // client version
  h[14] = h[15] = 1;   // created and last opened on Windows
  Put64(&h[32], nextPageBid_);
  Put32(&h[40], 1);
  for (std::uint32_t t = 0; t < 32; ++t) Put32(&h[44 + 4 * t], nextNid_[t]);
  Put64(&h[184], eof_);
  Put64(&h[192], SlotStart(MapSlots() - 1));
  Put64(&h[200], freeBytes_);
  Put64(&h[216], nbt.bid);
  Put64(&h[224], nbt.ib);
  Put64(&h[232], bbt.bid);
  Put64(&h[240], bbt.ib);
  h[248] = 0x02;  // the allocation maps are valid
  std::fill(&h[256], &h[512], 0xFF);
  h[512] = 0x80;
  h[513] = static_cast<std::uint8_t>(crypt_);
  Put64(&h[516], nextBid_);
  // The sums cover bytes 8 to 478 and 8 to 523, so they come after the other fields; neither range
  // takes in a sum.
  Put32(&h[4], ComputeCrc(0, ByteSpan(&h[8], 471)));
  Put32(&h[524], ComputeCrc(0, ByteSpan(&h[8], 516)));
  WriteAt(0, h);
}

void NdbWriter::Finish() {
  if (finished_) throw PstWriteError("store already finished");
  const BtEntry nbt = WriteNbt();
  // The block index's own pages are not blocks, so its last leaf can be closed now.
  FlushBbtLeaf();
  if (bbtLeaves_.empty()) throw PstWriteError("store without blocks");
  const BtEntry bbt = WriteTree(bbtLeaves_, kPageBbt, 1);
  // Bytes skipped at the very end must exist in the file.
  if (bufferStart_ + buffer_.size() < eof_) buffer_.resize(static_cast<std::size_t>(eof_ - bufferStart_), 0);
  // Must come before WriteMaps: the buffer can hold zeros where map pages lie, and writing it
  // later would wipe them.
  Flush();
  WriteMaps();
  WriteHeader(nbt, bbt);
  // A delayed write error may show up only at close. fd_ is cleared either way, so that the
  // destructor does not close it again.
  if (::close(fd_) != 0) {
    fd_ = -1;
    throw PstWriteError(ErrnoText("cannot write the store"));
  }
  fd_ = -1;
  finished_ = true;
}

}  // namespace Morwick::platform::pst
