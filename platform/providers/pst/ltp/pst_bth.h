// The B-tree-on-heap: sorted records of small keys, read whole into a sorted array.
#pragma once

#include <cstdint>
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

// The records of the B-tree whose header is allocation `hidHeader`, sorted by key.
std::vector<BthRecord> ReadBth(const Heap& heap, std::uint32_t hidHeader, BthInfo* info = nullptr);
// The number of records, without holding them: a table's row index can be millions long.
std::size_t CountBth(const Heap& heap, std::uint32_t hidHeader);

}  // namespace Morwick::platform::pst
