// The B-tree-on-heap: sorted records of small keys, read whole into a sorted array.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/providers/pst/ltp/pst_heap.h"

namespace Morwick::platform::pst {

struct BthRecord {
  std::uint32_t key = 0;  // keys of up to four bytes, little-endian
  ByteVector data;
};

struct BthInfo {
  std::size_t keySize = 0;
  std::size_t dataSize = 0;
};

// Each leaf record in the order the pages hold it, as its key and data; the data is valid for
// the call only, and `visit` must not read the heap.
using BthVisit = std::function<void(std::uint32_t key, ByteSpan data)>;
void VisitBth(const Heap& heap, std::uint32_t hidHeader, const BthVisit& visit, BthInfo* info = nullptr);

// The records of the B-tree whose header is allocation `hidHeader`, sorted by key.
std::vector<BthRecord> ReadBth(const Heap& heap, std::uint32_t hidHeader, BthInfo* info = nullptr);
// The number of records, without holding them: a table's row index can be millions long.
std::size_t CountBth(const Heap& heap, std::uint32_t hidHeader);

}  // namespace Morwick::platform::pst
