/*
 * Builds a node's heap in memory and turns it into data blocks, one per heap page. Allocations are
 * packed behind a page header, and an id made of page and position names each of them. The maps
 * and fill levels are worked out only in Write, when the number and use of the pages is settled,
 * so allocations, replacements and the user root must come before it. WriteBth uses the same
 * allocations to lay a B-tree from its leaves up to its header.
 */
#include "platform/providers/pst/writer/pst_writer_heap.h"

#include <algorithm>
#include <cstring>

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kHeapSignature = 0xEC;
constexpr std::uint8_t kBthType = 0xB5;
constexpr std::size_t kFirstHeader = 12;
constexpr std::size_t kBitmapHeader = 66;
constexpr std::size_t kPageHeader = 2;
constexpr std::size_t kMaxAllocations = 0x7FF;
constexpr std::size_t kBitmapFirst = 8;
constexpr std::size_t kBitmapInterval = 128;

// Four bytes of counts, an offset per allocation and one closing offset: three allocations take 4
// + 2 * 4 = 12 bytes.
std::size_t MapSize(std::size_t allocations) { return 4 + 2 * (allocations + 1); }

}  // namespace

// Page 0 has its own header; pages 8, 136, 264 and so on carry fill levels for 128 pages, two to a
// byte, hence 2 + 64 = 66 bytes.
std::size_t HeapWriter::HeaderSize(std::size_t pageIndex) {
  if (pageIndex == 0) return kFirstHeader;
  if (pageIndex >= kBitmapFirst && (pageIndex - kBitmapFirst) % kBitmapInterval == 0) return kBitmapHeader;
  return kPageHeader;
}

std::uint32_t HeapWriter::Allocate(ByteSpan bytes) {
  if (bytes.size() > kMaxItem) throw PstWriteError("heap allocation larger than the format allows");
  auto fits = [&](const Page& p) {
    // The map starts on an even offset, so 17 bytes used put it at 18. Its size is taken with the
    // new allocation's entry included.
    const std::size_t mapAt = (p.bytes.size() + bytes.size() + 1) & ~std::size_t{1};
    return p.starts.size() < kMaxAllocations && mapAt + MapSize(p.starts.size() + 1) <= NdbWriter::kMaxBlockData;
  };
  if (pages_.empty() || !fits(pages_.back())) {
    if (pages_.size() > (0xFFFFFFFFu >> blockShift_)) throw PstWriteError("heap larger than the format allows");
    pages_.push_back({ByteVector(HeaderSize(pages_.size()), 0), {}});
  }
  Page& page = pages_.back();
  page.starts.push_back(static_cast<std::uint16_t>(page.bytes.size()));
  page.bytes.insert(page.bytes.end(), bytes.begin(), bytes.end());
  const auto index = static_cast<std::uint32_t>(page.starts.size());
  // Positions count from 1. With a shift of 16, the second allocation of page 3 is 3 << 16 | 2 <<
  // 5 = 0x30040.
  return (static_cast<std::uint32_t>(pages_.size() - 1) << blockShift_) | (index << 5);
}

void HeapWriter::Replace(std::uint32_t hid, ByteSpan bytes) {
  Page& page = pages_.at(hid >> blockShift_);
  // Position 0 wraps to a huge index, which at() below rejects.
  const std::size_t index = ((hid >> 5) & 0x7FF) - 1;
  const std::size_t begin = page.starts.at(index);
  const std::size_t end = index + 1 < page.starts.size() ? page.starts[index + 1] : page.bytes.size();
  // Another size would shift the allocations behind it, whose offsets are already recorded.
  if (end - begin != bytes.size()) throw PstWriteError("heap allocation replaced by one of another size");
  std::memcpy(page.bytes.data() + begin, bytes.data(), bytes.size());
}

// Level 0 means at least 3584 bytes free, 15 fewer than 8; 600 free bytes give level 8, the first
// limit they reach being 512.
std::uint8_t HeapWriter::FillLevel(std::size_t index) const {
  static constexpr std::size_t kLimits[] = {3584, 2560, 2048, 1792, 1536, 1280, 1024, 768,
                                            512,  256,  128,  64,   32,   16,   8};
  static_assert(std::size(kLimits) == 15);
  const Page& p = pages_[index];
  const std::size_t used = p.bytes.size() + MapSize(p.starts.size());
  const std::size_t free = used < NdbWriter::kMaxBlockData ? NdbWriter::kMaxBlockData - used : 0;
  for (std::size_t level = 0; level < std::size(kLimits); ++level)
    if (free >= kLimits[level]) return static_cast<std::uint8_t>(level);
  return 0x0F;
}

ByteVector HeapWriter::PageBytes(std::size_t index) const {
  const Page& p = pages_[index];
  ByteVector out = p.bytes;
  const std::size_t mapAt = (out.size() + 1) & ~std::size_t{1};
  out.resize(mapAt + MapSize(p.starts.size()), 0);
  Put16(&out[0], static_cast<std::uint16_t>(mapAt));
  Put16(&out[mapAt], static_cast<std::uint16_t>(p.starts.size()));
  for (std::size_t i = 0; i < p.starts.size(); ++i) Put16(&out[mapAt + 4 + 2 * i], p.starts[i]);
  // The closing offset marks the end of the last allocation, before any padding byte.
  Put16(&out[mapAt + 4 + 2 * p.starts.size()], static_cast<std::uint16_t>(p.bytes.size()));
  auto putLevels = [&](std::size_t at, std::size_t first, std::size_t count) {
    for (std::size_t i = 0; i < count && first + i < pages_.size(); ++i)
      out[at + i / 2] |= static_cast<std::uint8_t>(FillLevel(first + i) << (4 * (i % 2)));
  };
  if (index == 0) {
    out[2] = kHeapSignature;
    out[3] = static_cast<std::uint8_t>(client_);
    Put32(&out[4], userRoot_);
    putLevels(8, 0, 8);
  } else if (HeaderSize(index) == kBitmapHeader) {
    putLevels(2, index, kBitmapInterval);
  }
  return out;
}

std::uint64_t HeapWriter::Write(NdbWriter& ndb) const {
  if (pages_.empty()) throw PstWriteError("heap without allocations");
  DataTreeWriter tree(ndb);
  // AppendBlock keeps page and block numbers equal, which heap ids depend on; Append would repack
  // the pages.
  for (std::size_t i = 0; i < pages_.size(); ++i) tree.AppendBlock(PageBytes(i));
  return tree.Finish();
}

std::uint32_t WriteBth(HeapWriter& heap, std::size_t keySize, std::size_t dataSize, ByteSpan records) {
  const std::size_t recordSize = keySize + dataSize;
  ByteVector header(8, 0);
  header[0] = kBthType;
  header[1] = static_cast<std::uint8_t>(keySize);
  header[2] = static_cast<std::uint8_t>(dataSize);
  // An empty tree is a header whose root id stays 0.
  if (records.empty()) return heap.Allocate(header);

  // Each level: the pages of the level below, as (first key, hid) records of the next.
  ByteVector level(records.begin(), records.end());
  std::size_t size = recordSize;
  int levels = 0;
  for (;;) {
    // Pages hold whole records. With 2-byte keys and 6 bytes of data, 447 fit, so 1000 records
    // make three leaves and three 6-byte entries above them.
    const std::size_t perPage = HeapWriter::kMaxItem / size;
    ByteVector upper;
    std::uint32_t last = 0;
    for (std::size_t at = 0; at < level.size(); at += perPage * size) {
      const std::size_t n = std::min(perPage * size, level.size() - at);
      last = heap.Allocate(ByteSpan(level.data() + at, n));
      upper.insert(upper.end(), level.begin() + static_cast<std::ptrdiff_t>(at),
                   level.begin() + static_cast<std::ptrdiff_t>(at + keySize));
      for (int i = 0; i < 4; ++i) upper.push_back(static_cast<std::uint8_t>(last >> (8 * i)));
    }
    // A single entry means this pass wrote just one page, which is the root. In the example above
    // that is the second pass, with `levels` at 1.
    if (upper.size() == keySize + 4) {
      header[3] = static_cast<std::uint8_t>(levels);
      Put32(&header[4], last);
      return heap.Allocate(header);
    }
    level = std::move(upper);
    size = keySize + 4;
    ++levels;
  }
}

}  // namespace Morwick::platform::pst
