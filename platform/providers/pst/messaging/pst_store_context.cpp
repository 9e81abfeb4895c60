#include "platform/providers/pst/messaging/pst_store_context.h"

#include <algorithm>

#include "platform/mapi/mapi_guids.h"

namespace Morwick::platform::pst {
namespace {
constexpr std::size_t kFlagsSize = 4;
constexpr std::size_t kEntryIdSize = 4 + 16 + 4;
}  // namespace

Bytes StoreContext::EntryId(std::uint32_t nid) const {
  Bytes id(kFlagsSize + recordKey.size() + 4, 0);
  std::copy(recordKey.begin(), recordKey.end(), id.begin() + kFlagsSize);
  for (std::size_t i = 0; i < 4; ++i) id[kFlagsSize + recordKey.size() + i] = static_cast<BYTE>(nid >> (8 * i));
  return id;
}

std::optional<std::uint32_t> StoreContext::NidOf(ULONG cb, const BYTE* entryId) const {
  if (entryId == nullptr || cb != kEntryIdSize) return std::nullopt;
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
