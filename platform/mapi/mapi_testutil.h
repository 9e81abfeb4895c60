// Test support for code over the MAPI surface: tag arrays built in place and owners for what
// MAPI calls hand back.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/mapi/mapi.h"

namespace Morwick::platform::testing {

// An SPropTagArray over its own storage.
class TagArray {
 public:
  TagArray(std::initializer_list<ULONG> tags);
  explicit TagArray(const std::vector<ULONG>& tags);
  LPSPropTagArray get() { return reinterpret_cast<LPSPropTagArray>(storage_.data()); }

 private:
  std::vector<ULONG> storage_;
};

struct MapiBufferFree {
  void operator()(void* p) const { MAPIFreeBuffer(p); }
};
struct RowSetFree {
  void operator()(LPSRowSet rows) const { FreeProws(rows); }
};
using PropsPtr = std::unique_ptr<SPropValue, MapiBufferFree>;
using RowsPtr = std::unique_ptr<SRowSet, RowSetFree>;

// An SSortOrderSet over its own storage.
class SortOrder {
 public:
  SortOrder(std::initializer_list<SSortOrder> keys);
  LPSSortOrderSet get() { return reinterpret_cast<LPSSortOrderSet>(storage_.data()); }

 private:
  std::vector<ULONG> storage_;
};

}  // namespace Morwick::platform::testing
