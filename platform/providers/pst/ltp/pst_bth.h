// The B-tree-on-heap: sorted records of small keys, read whole into a sorted array.
#pragma once

#include <cstdint>
#include <type_traits>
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

// A borrowed callable taking a record's key and data: a property context is read for every
// message, and a std::function of its capture would cost an allocation each time.
class BthVisit {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, BthVisit>)
  BthVisit(F&& f)  // NOLINT: made from a lambda at the call, which outlives the walk
      : object_(static_cast<void*>(&f)),
        call_([](void* o, std::uint32_t key, ByteSpan data) {
          (*static_cast<std::remove_reference_t<F>*>(o))(key, data);
        }) {}
  void operator()(std::uint32_t key, ByteSpan data) const { call_(object_, key, data); }

 private:
  void* object_;
  void (*call_)(void*, std::uint32_t, ByteSpan);
};

// Each leaf record in the order the pages hold it, as its key and data; the data is valid for
// the call only, and `visit` must not read the heap.
void VisitBth(const Heap& heap, std::uint32_t hidHeader, BthVisit visit, BthInfo* info = nullptr);

// The records of the B-tree whose header is allocation `hidHeader`, sorted by key.
std::vector<BthRecord> ReadBth(const Heap& heap, std::uint32_t hidHeader, BthInfo* info = nullptr);
// The number of records, without holding them: a table's row index can be millions long.
std::size_t CountBth(const Heap& heap, std::uint32_t hidHeader);

}  // namespace Morwick::platform::pst
