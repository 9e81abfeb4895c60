/*
 * Gives property names their ids within one store and answers GetIDsFromNames from them.
 * AnswerIDsFromNames checks the arguments, then either lists every id given or sends each name
 * through LookUp to NameMap::IdFor. An id of 0 stands for "no id" all the way up, where it becomes
 * a PT_ERROR tag.
 */
#include "platform/providers/memory/named_props.h"

#include <cstring>
#include <stdexcept>

namespace Morwick::platform::memory {
namespace {

inline constexpr ULONG kLastNamedId = 0xFFFE;

LPSPropTagArray NewTagArray(ULONG count) {
  LPVOID buffer = nullptr;
  // Room for at least one tag is allocated even for an empty list, while cValues keeps the true
  // count of 0.
  if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(count == 0 ? 1 : count)), &buffer) != S_OK)
    return nullptr;
  auto* tags = static_cast<LPSPropTagArray>(buffer);
  tags->cValues = count;
  return tags;
}

// The id of one asked name, 0 when it has none or the description is unusable.
ULONG LookUp(NameMap& names, const MAPINAMEID* asked, bool create) {
  if (asked == nullptr || asked->lpguid == nullptr) return 0;
  if (asked->ulKind == MNID_ID) return names.IdFor(*asked->lpguid, PropName(asked->Kind.lID), create);
  if (asked->ulKind == MNID_STRING && asked->Kind.lpwstrName != nullptr)
    return names.IdFor(*asked->lpguid, PropName(asked->Kind.lpwstrName), create);
  return 0;
}

}  // namespace

// Only the field that fits the kind goes into the key, so a leftover value in the other one cannot
// split one name into two. The last eight GUID bytes are packed into one integer just for
// comparing, so their byte order does not matter.
NameMap::Key NameMap::KeyOf(const GUID& set, const PropName& name) {
  std::uint64_t tail = 0;
  std::memcpy(&tail, set.Data4, sizeof tail);
  return {set.Data1, set.Data2, set.Data3, tail, name.kind, name.kind == MNID_ID ? name.id : 0,
          name.kind == MNID_STRING ? name.name : std::u16string()};
}

ULONG NameMap::IdFor(const GUID& propertySet, const PropName& name, bool create) {
  // Answered before the map is touched, so these names use up no id. Only the low 16 bits count:
  // 0x10037 gives 0x0037.
  if (name.kind == MNID_ID && propertySet == PS_MAPI) return static_cast<ULONG>(name.id) & 0xFFFF;
  const Key key = KeyOf(propertySet, name);
  if (auto found = ids_.find(key); found != ids_.end()) return found->second;
  if (!create) return 0;
  // Ids run from 0x8000 to 0xFFFE, which is 32767 names. The check comes before the insert, so the
  // map is unchanged when it throws.
  if (next_ > kLastNamedId) throw std::length_error("memory store: named property ids exhausted");
  ids_.emplace(key, next_);
  return next_++;
}

std::vector<ULONG> NameMap::Ids() const {
  std::vector<ULONG> ids;
  // Ids are given without gaps and never taken back, so counting up to next_ lists them all.
  for (ULONG id = 0x8000; id < next_; ++id) ids.push_back(id);
  return ids;
}

HRESULT AnswerIDsFromNames(NameMap& names, ULONG count, LPMAPINAMEID* propNames, ULONG flags,
                           LPSPropTagArray* tags) {
  if (tags == nullptr || (count != 0 && propNames == nullptr)) return MAPI_E_INVALID_PARAMETER;
  if ((flags & ~MAPI_CREATE) != 0) return MAPI_E_UNKNOWN_FLAGS;
  // Only a count of 0 with a null list asks for every id; an empty list that is not null is
  // refused.
  if (count == 0 && propNames != nullptr) return MAPI_E_INVALID_PARAMETER;
  if (count == 0) {
    const std::vector<ULONG> ids = names.Ids();
    LPSPropTagArray all = NewTagArray(static_cast<ULONG>(ids.size()));
    if (all == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
    for (std::size_t i = 0; i < ids.size(); ++i) all->aulPropTag[i] = PROP_TAG(PT_UNSPECIFIED, ids[i]);
    *tags = all;
    return S_OK;
  }
  LPSPropTagArray answer = NewTagArray(count);
  if (answer == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  bool missing = false;
  for (ULONG i = 0; i < count; ++i) {
    const ULONG id = LookUp(names, propNames[i], (flags & MAPI_CREATE) != 0);
    // Answers keep the position of their names, so one unknown name leaves the others usable.
    answer->aulPropTag[i] = id != 0 ? PROP_TAG(PT_UNSPECIFIED, id) : PROP_TAG(PT_ERROR, 0);
    missing = missing || id == 0;
  }
  *tags = answer;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

}  // namespace Morwick::platform::memory
