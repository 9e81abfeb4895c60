#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

void PropertyBag::Set(ULONG tag, PropData data) {
  props_[PROP_ID(tag)] = StoredProp{tag, std::move(data)};
}

void PropertyBag::Remove(ULONG propId) { props_.erase(propId); }

const StoredProp* PropertyBag::Find(ULONG tag) const {
  const auto it = props_.find(PROP_ID(tag));
  return it == props_.end() ? nullptr : &it->second;
}

std::vector<ULONG> PropertyBag::Tags() const {
  std::vector<ULONG> tags;
  tags.reserve(props_.size());
  for (const auto& [id, prop] : props_) tags.push_back(prop.tag);
  return tags;
}

}  // namespace Morwick::platform
