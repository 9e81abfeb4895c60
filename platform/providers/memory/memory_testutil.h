// Test support over MAPI objects: one GetProps answer, a whole table, a whole stream.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_testutil.h"
#include "platform/mapi/property_bag.h"
#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform::memory::testing {

struct PropsAnswer {
  HRESULT hr = E_FAIL;
  ULONG count = 0;
  platform::testing::PropsPtr props;
  const SPropValue& operator[](ULONG i) const { return props.get()[i]; }
};

// GetProps with `tags` (none: a null tag array).
PropsAnswer GetProps(IMAPIProp* object, std::initializer_list<ULONG> tags, ULONG flags = MAPI_UNICODE);
PropsAnswer GetProps(IMAPIProp* object, const std::vector<ULONG>& tags, ULONG flags = MAPI_UNICODE);
PropsAnswer GetAllProps(IMAPIProp* object, ULONG flags = MAPI_UNICODE);

// One value as text (PT_UNICODE), empty when the answer is not text.
std::u16string TextOf(const SPropValue& value);
Bytes BytesOf(const SPropValue& value);

// SetColumns (when `columns` is not empty), then QueryRows in pieces of `batch` until a piece
// is empty. `hr` gets the first failure, if any.
struct TableRows {
  HRESULT hr = S_OK;
  std::vector<platform::testing::RowsPtr> batches;
  std::vector<const SRow*> rows;
};
TableRows ReadTable(IMAPITable* table, const std::vector<ULONG>& columns = {}, LONG batch = 10);

// Seek to the start, then Read pieces of `piece` bytes until one gives 0 bytes. `hr` gets the
// first failure (the bytes read before it are kept).
struct StreamBytes {
  HRESULT hr = S_OK;
  Bytes bytes;
};
StreamBytes ReadStream(IStream* stream, ULONG piece = 4096);

// OpenProperty(tag, IID_IStream) on `object`: null when it fails (`hr` gets the result).
platform::ComPtr<IStream> OpenStream(IMAPIProp* object, ULONG tag, HRESULT* hr = nullptr);

}  // namespace Morwick::platform::memory::testing
