#include "platform/providers/pst/messaging/pst_has_attach.h"

#include <variant>

#include "platform/mapi/mapi_tags.h"

namespace Morwick::platform::pst {
namespace {

// -1 when the flags are absent or not a number.
int FlagSaysAttached(const PropertyBag& bag) {
  const StoredProp* flags = bag.Find(PR_MESSAGE_FLAGS);
  if (flags == nullptr || PROP_TYPE(flags->tag) != PT_LONG) return -1;
  const auto* value = std::get_if<std::int32_t>(&flags->data);
  if (value == nullptr) return -1;
  return (static_cast<std::uint32_t>(*value) & MSGFLAG_HASATTACH) != 0 ? 1 : 0;
}

bool Stored(const PropertyBag& bag) {
  const StoredProp* stored = bag.Find(PR_HASATTACH);
  return stored != nullptr && PROP_TYPE(stored->tag) == PT_BOOLEAN;
}

}  // namespace

HasAttachSource HasAttachSourceOf(const PropertyBag& bag) {
  if (Stored(bag)) return HasAttachSource::kStored;
  return FlagSaysAttached(bag) == 1 ? HasAttachSource::kFlagged : HasAttachSource::kTable;
}

void DeriveHasAttachFromFlags(PropertyBag& row) {
  if (Stored(row)) return;
  const int flag = FlagSaysAttached(row);
  if (flag >= 0) row.Set(PR_HASATTACH, flag == 1);
}

}  // namespace Morwick::platform::pst
