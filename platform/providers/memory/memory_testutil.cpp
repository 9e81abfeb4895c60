/*
 * Wraps raw MAPI calls for tests so that results come back as values that own their memory. The
 * property helpers all go through Ask, while ReadTable and ReadStream loop until an empty piece
 * marks the end. Failures are reported in the result's hr and not thrown, so a test checks hr
 * before it relies on the data.
 */
#include "platform/providers/memory/memory_testutil.h"

#include "platform/mapi/unknown_impl.h"

namespace Morwick::platform::memory::testing {
namespace {

PropsAnswer Ask(IMAPIProp* object, LPSPropTagArray tags, ULONG flags) {
  PropsAnswer answer;
  LPSPropValue props = nullptr;
  answer.hr = object->GetProps(tags, flags, &answer.count, &props);
  // Ownership passes before anyone looks at hr, so whatever the call allocated is freed on a
  // failure too.
  answer.props.reset(props);
  return answer;
}

}  // namespace

PropsAnswer GetProps(IMAPIProp* object, std::initializer_list<ULONG> tags, ULONG flags) {
  return GetProps(object, std::vector<ULONG>(tags), flags);
}

PropsAnswer GetProps(IMAPIProp* object, const std::vector<ULONG>& tags, ULONG flags) {
  platform::testing::TagArray array(tags);
  return Ask(object, array.get(), flags);
}

PropsAnswer GetAllProps(IMAPIProp* object, ULONG flags) { return Ask(object, nullptr, flags); }

std::u16string TextOf(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) != PT_UNICODE || value.Value.lpszW == nullptr) return {};
  return value.Value.lpszW;
}

Bytes BytesOf(const SPropValue& value) {
  if (PROP_TYPE(value.ulPropTag) != PT_BINARY || value.Value.bin.lpb == nullptr) return {};
  return Bytes(value.Value.bin.lpb, value.Value.bin.lpb + value.Value.bin.cb);
}

TableRows ReadTable(IMAPITable* table, const std::vector<ULONG>& columns, LONG batch) {
  TableRows result;
  if (!columns.empty()) {
    platform::testing::TagArray array(columns);
    result.hr = table->SetColumns(array.get(), 0);
    if (FAILED(result.hr)) return result;
  }
  for (;;) {
    LPSRowSet rows = nullptr;
    const HRESULT hr = table->QueryRows(batch, 0, &rows);
    if (FAILED(hr)) {
      result.hr = hr;
      return result;
    }
    // The batch is owned before the empty check, so the last, empty row set is freed as well. The
    // pointers in rows lead into these batches and are valid only while the batches live. With 25
    // rows and a batch of 10 the calls give 10, 10, 5 and 0.
    result.batches.emplace_back(rows);
    if (rows->cRows == 0) return result;
    for (ULONG i = 0; i < rows->cRows; ++i) result.rows.push_back(&rows->aRow[i]);
  }
}

StreamBytes ReadStream(IStream* stream, ULONG piece) {
  StreamBytes result;
  LARGE_INTEGER start{};
  result.hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
  if (FAILED(result.hr)) return result;
  Bytes buffer(piece);
  for (;;) {
    ULONG read = 0;
    const HRESULT hr = stream->Read(buffer.data(), piece, &read);
    if (FAILED(hr)) {
      result.hr = hr;
      return result;
    }
    if (read == 0) return result;
    // Only the bytes just read are added, since a piece may be short: 10000 bytes in pieces of
    // 4096 arrive as 4096, 4096 and 1808.
    result.bytes.insert(result.bytes.end(), buffer.begin(), buffer.begin() + read);
  }
}

platform::ComPtr<IStream> OpenStream(IMAPIProp* object, ULONG tag, HRESULT* hr) {
  LPUNKNOWN unknown = nullptr;
  const HRESULT result = object->OpenProperty(tag, &IID_IStream, 0, 0, &unknown);
  if (hr != nullptr) *hr = result;
  if (FAILED(result)) return {};
  return platform::ComPtr<IStream>(static_cast<IStream*>(unknown));
}

}  // namespace Morwick::platform::memory::testing
