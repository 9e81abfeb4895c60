/*
 * Packs a store's record key and a node id into an entry id and unpacks it again, shifting byte by
 * byte so that the layout does not depend on the host's byte order.
 */
#include "platform/providers/memory/entry_ids.h"

#include <cstring>

namespace Morwick::platform::memory {

Bytes MakeEntryId(const MAPIUID& recordKey, ULONG nodeId) {
  Bytes id(kEntryIdSize, 0);
  std::memcpy(id.data() + 4, recordKey.ab, sizeof recordKey.ab);
  // Node id 0x8022 becomes the bytes 22 80 00 00 at offsets 20 to 23.
  for (int i = 0; i < 4; ++i) id[20 + i] = static_cast<BYTE>(nodeId >> (8 * i));
  return id;
}

HRESULT ParseEntryId(ULONG cb, const ENTRYID* entryId, const MAPIUID& recordKey, ULONG* nodeId) {
  if (entryId == nullptr) return MAPI_E_INVALID_PARAMETER;
  if (cb != kEntryIdSize) return MAPI_E_INVALID_ENTRYID;
  const auto* bytes = reinterpret_cast<const BYTE*>(entryId);
  // The four flag bytes before the key are not compared.
  if (std::memcmp(bytes + 4, recordKey.ab, sizeof recordKey.ab) != 0) return MAPI_E_INVALID_ENTRYID;
  ULONG id = 0;
  for (int i = 0; i < 4; ++i) id |= static_cast<ULONG>(bytes[20 + i]) << (8 * i);
  *nodeId = id;
  return S_OK;
}

}  // namespace Morwick::platform::memory
