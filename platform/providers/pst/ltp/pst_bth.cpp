#include "platform/providers/pst/ltp/pst_bth.h"

#include <algorithm>
#include <unordered_set>

namespace Morwick::platform::pst {
namespace {

constexpr std::uint8_t kBthType = 0xB5;
constexpr int kMaxIndexLevels = 8;

std::uint32_t Key(ByteSpan record, std::size_t size) {
  std::uint32_t key = 0;
  for (std::size_t i = 0; i < size; ++i) key |= static_cast<std::uint32_t>(record[i]) << (8 * i);
  return key;
}

// Visits every leaf record; `visit` takes the record's key and data.
template <class Visit>
void Walk(const Heap& heap, std::uint32_t hid, int level, const BthInfo& info, std::unordered_set<std::uint32_t>& seen,
          Visit& visit) {
  if (!seen.insert(hid).second) throw CorruptData("loop in a heap B-tree");
  const ByteVector page = heap.Item(hid);
  const std::size_t recordSize = info.keySize + (level > 0 ? 4 : info.dataSize);
  if (page.size() % recordSize != 0) throw CorruptData("heap B-tree page of a wrong size");
  for (std::size_t at = 0; at < page.size(); at += recordSize) {
    const ByteSpan record = SubSpan(page, at, recordSize);
    if (level > 0) {
      Walk(heap, Le32(record, info.keySize), level - 1, info, seen, visit);
    } else {
      visit(record);
    }
  }
}

struct Shape {
  BthInfo info;
  int levels;
  std::uint32_t root;
};

Shape ReadShape(const Heap& heap, std::uint32_t hidHeader) {
  const ByteVector header = heap.Item(hidHeader);
  if (Le8(header, 0) != kBthType) throw CorruptData("not a heap B-tree");
  Shape shape{{Le8(header, 1), Le8(header, 2)}, Le8(header, 3), Le32(header, 4)};
  if (shape.info.keySize == 0 || shape.info.keySize > 4 || shape.levels > kMaxIndexLevels)
    throw CorruptData("heap B-tree of an unsupported shape");
  return shape;
}

}  // namespace

std::size_t CountBth(const Heap& heap, std::uint32_t hidHeader) {
  const Shape shape = ReadShape(heap, hidHeader);
  std::size_t count = 0;
  if (shape.root == 0) return count;
  std::unordered_set<std::uint32_t> seen;
  auto visit = [&count](ByteSpan) { ++count; };
  Walk(heap, shape.root, shape.levels, shape.info, seen, visit);
  return count;
}

std::vector<BthRecord> ReadBth(const Heap& heap, std::uint32_t hidHeader, BthInfo* infoOut) {
  const Shape shape = ReadShape(heap, hidHeader);
  if (infoOut != nullptr) *infoOut = shape.info;
  std::vector<BthRecord> records;
  if (shape.root == 0) return records;
  std::unordered_set<std::uint32_t> seen;
  const std::size_t keySize = shape.info.keySize;
  auto visit = [&records, keySize](ByteSpan record) {
    const ByteSpan data = record.subspan(keySize);
    records.push_back({Key(record, keySize), ByteVector(data.begin(), data.end())});
  };
  Walk(heap, shape.root, shape.levels, shape.info, seen, visit);
  std::stable_sort(records.begin(), records.end(),
                   [](const BthRecord& a, const BthRecord& b) { return a.key < b.key; });
  return records;
}

}  // namespace Morwick::platform::pst
