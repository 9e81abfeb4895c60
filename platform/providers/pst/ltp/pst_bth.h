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

// A borrowed callable: a property context is read for every message, and a std::function of
// its capture would cost an allocation each time.
template <class... Args>
class BorrowedCall {
 public:
  template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, BorrowedCall>)
  BorrowedCall(F&& f)  // NOLINT: made from a lambda at the call, which outlives the walk
      : object_(static_cast<void*>(&f)),
        call_([](void* o, Args... args) { (*static_cast<std::remove_reference_t<F>*>(o))(args...); }) {}
  void operator()(Args... args) const { call_(object_, args...); }

 private:
  void* object_;
  void (*call_)(void*, Args...);
};

// Takes a record's key and data.
using BthVisit = BorrowedCall<std::uint32_t, ByteSpan>;
// Takes a leaf page whole: its records one after another, each a key then its data.
using BthPageVisit = BorrowedCall<ByteSpan>;

// Each leaf record in the order the pages hold it, as its key and data; the data is valid for
// the call only, and `visit` must not read the heap.
void VisitBth(const Heap& heap, std::uint32_t hidHeader, BthVisit visit, BthInfo* info = nullptr);
// The same a leaf page at a time, its size a whole number of records: for a reader that
// takes every record alike.
void VisitBthPages(const Heap& heap, std::uint32_t hidHeader, BthPageVisit visit, BthInfo* info = nullptr);

// The records of the B-tree whose header is allocation `hidHeader`, sorted by key.
std::vector<BthRecord> ReadBth(const Heap& heap, std::uint32_t hidHeader, BthInfo* info = nullptr);
// The number of records, without holding them: a table's row index can be millions long.
std::size_t CountBth(const Heap& heap, std::uint32_t hidHeader);

}  // namespace Morwick::platform::pst
