/*
 * Walks a B-tree held in heap allocations, from its header through any index pages to the leaves,
 * and hands each leaf page to a callback. The header is checked first, since the walk divides by
 * sizes and recurses to a depth taken from it. Visiting by record, counting and reading into a
 * vector all go through the page visit and so share its checks. Damage throws CorruptData,
 * possibly after earlier pages have reached the callback.
 */
#include "platform/providers/pst/ltp/pst_bth.h"

#include <algorithm>

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kBthType = 0xB5;
constexpr int kMaxIndexLevels = 8;

// Little-endian: the bytes 07 0E give 0x0E07. `size` must be at most 4, or the shift would exceed
// the key's 32 bits.
std::uint32_t Key(ByteSpan record, std::size_t size) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < size; ++i) key |= static_cast<std::uint32_t>(record[i]) << (8 * i);
  return key;
}

// The pages walked so far: a page met twice is a loop. Most trees are one leaf page, which
// needs no record; the largest are a few thousand pages, kept sorted.
class SeenPages {
 public:
  bool FirstVisit(std::uint32_t hid) {
    if (!any_) {
      any_ = true;
      first_ = hid;
      return true;
    }
    if (hid == first_) return false;
    auto it = std::lower_bound(rest_.begin(), rest_.end(), hid);
    if (it != rest_.end() && *it == hid) return false;
    rest_.insert(it, hid);
    return true;
  }

 private:
  bool any_ = false;
  std::uint32_t first_ = 0;
  std::vector<std::uint32_t> rest_;
};

struct Shape {
  BthInfo info;
  int levels;
  std::uint32_t root;
};

void Walk(const Heap& heap, std::uint32_t hid, int level, const BthInfo& info, SeenPages& seen,
          BthPageVisit visit) {
  if (!seen.FirstVisit(hid)) throw CorruptData("loop in a heap B-tree");
  // An index record is a key and a four-byte HID. With 2-byte keys and 6 bytes of data, index
  // records take 6 bytes and leaf records 8, so a leaf of 15 bytes is refused.
  const std::size_t recordSize = info.keySize + (level > 0 ? 4 : info.dataSize);
  if (level == 0) {
    // Read in place: nothing reads the heap until the page is done.
    const ByteSpan page = heap.ItemView(hid);
    if (page.size() % recordSize != 0) throw CorruptData("heap B-tree page of a wrong size");
    visit(page);
    return;
  }
  // Kept whole: the pages below are read while this one is walked.
  const ByteVector page = heap.Item(hid);
  if (page.size() % recordSize != 0) throw CorruptData("heap B-tree page of a wrong size");
  for (std::size_t at = 0; at < page.size(); at += recordSize)
    Walk(heap, Le32(page, at + info.keySize), level - 1, info, seen, visit);
}

Shape ReadShape(const Heap& heap, std::uint32_t hidHeader) {
  const ByteSpan header = heap.ItemView(hidHeader);
  if (Le8(header, 0) != kBthType) throw CorruptData("not a heap B-tree");
  Shape shape{{Le8(header, 1), Le8(header, 2)}, Le8(header, 3), Le32(header, 4)};
  // A key of at least one byte keeps the record size above zero for the divisions; the level limit
  // bounds the recursion.
  if (shape.info.keySize == 0 || shape.info.keySize > 4 || shape.levels > kMaxIndexLevels)
    throw CorruptData("heap B-tree of an unsupported shape");
  return shape;
}

}  // namespace

void VisitBthPages(const Heap& heap, std::uint32_t hidHeader, BthPageVisit visit, BthInfo* infoOut) {
  const Shape shape = ReadShape(heap, hidHeader);
  // Set before the walk, because the callbacks of VisitBth and CountBth take their record size
  // from it; with both sizes still zero they would divide by zero or never advance.
  if (infoOut != nullptr) *infoOut = shape.info;
  if (shape.root == 0) return;
  SeenPages seen;
  Walk(heap, shape.root, shape.levels, shape.info, seen, visit);
}

void VisitBth(const Heap& heap, std::uint32_t hidHeader, BthVisit visit, BthInfo* infoOut) {
  BthInfo info;
  VisitBthPages(
      heap, hidHeader,
      [&info, visit](ByteSpan page) {
        const std::size_t recordSize = info.keySize + info.dataSize;
        for (std::size_t at = 0; at < page.size(); at += recordSize)
          visit(Key(page.subspan(at), info.keySize), page.subspan(at + info.keySize, info.dataSize));
      },
      &info);
  // Reached only when the whole walk succeeded, so a throw leaves the caller's copy untouched.
  if (infoOut != nullptr) *infoOut = info;
}

std::size_t CountBth(const Heap& heap, std::uint32_t hidHeader) {
  BthInfo info;
  std::size_t count = 0;
  VisitBthPages(
      heap, hidHeader, [&info, &count](ByteSpan page) { count += page.size() / (info.keySize + info.dataSize); },
      &info);
  return count;
}

std::vector<BthRecord> ReadBth(const Heap& heap, std::uint32_t hidHeader, BthInfo* infoOut) {
  std::vector<BthRecord> records;
  VisitBth(
      heap, hidHeader,
      [&records](std::uint32_t key, ByteSpan data) { records.push_back({key, ByteVector(data.begin(), data.end())}); },
      infoOut);
  // An index may name its leaves out of key order, so visit order is not enough; records with
  // equal keys keep it.
  std::stable_sort(records.begin(), records.end(),
                   [](const BthRecord& a, const BthRecord& b) { return a.key < b.key; });
  return records;
}

}  // namespace Morwick::platform::pst
