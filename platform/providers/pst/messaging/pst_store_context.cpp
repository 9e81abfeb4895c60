#include "platform/providers/pst/messaging/pst_store_context.h"

#include <algorithm>

#include "platform/mapi/mapi_guids.h"

namespace Morwick::platform::pst {
namespace {
constexpr std::size_t kFlagsSize = 4;
constexpr std::size_t kNidOffset = kFlagsSize + kRecordKeySize;
}  // namespace

PstEntryId StoreContext::EntryIdOf(std::uint32_t nid) const {
  PstEntryId id;
  // The record key is always made kRecordKeySize long when the store is opened; a shorter one
  // leaves zeros rather than reading past it.
  std::copy_n(recordKey.begin(), std::min(recordKey.size(), kRecordKeySize), id.bytes.begin() + kFlagsSize);
  for (std::size_t i = 0; i < 4; ++i) id.bytes[kNidOffset + i] = static_cast<BYTE>(nid >> (8 * i));
  return id;
}

std::optional<std::uint32_t> StoreContext::NidOf(ULONG cb, const BYTE* entryId) const {
  if (entryId == nullptr || cb != PstEntryId::kSize || recordKey.size() != kRecordKeySize) return std::nullopt;
  if (!std::all_of(entryId, entryId + kFlagsSize, [](BYTE b) { return b == 0; })) return std::nullopt;
  if (!std::equal(recordKey.begin(), recordKey.end(), entryId + kFlagsSize)) return std::nullopt;
  const BYTE* n = entryId + kFlagsSize + recordKey.size();
  return static_cast<std::uint32_t>(n[0] | (n[1] << 8) | (n[2] << 16) | (static_cast<std::uint32_t>(n[3]) << 24));
}

Bytes StoreContext::StoreEntryId() const {
  // Flags, the provider's id, then the store's record key: enough to tell two stores of one
  // session apart.
  Bytes id(kFlagsSize + 16 + recordKey.size(), 0);
  std::copy(MSPST_PROVIDER_UID.ab, MSPST_PROVIDER_UID.ab + 16, id.begin() + kFlagsSize);
  std::copy(recordKey.begin(), recordKey.end(), id.begin() + kFlagsSize + 16);
  return id;
}

}  // namespace Morwick::platform::pst
