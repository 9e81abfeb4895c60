#include "platform/mapi/property_bag.h"

#include <algorithm>

namespace Morwick::platform {
namespace {

template <class Props>
auto LowerBound(Props& props, ULONG id) {
  // The last value is checked first: values mostly come in id order, each after the last.
  if (!props.empty() && PROP_ID(props.back().tag) < id) return props.end();
  return std::lower_bound(props.begin(), props.end(), id,
                          [](const StoredProp& p, ULONG key) { return PROP_ID(p.tag) < key; });
}

}  // namespace

void PropertyBag::Set(ULONG tag, PropData data) {
  const ULONG id = PROP_ID(tag);
  auto it = LowerBound(props_, id);
  if (it != props_.end() && PROP_ID(it->tag) == id) {
    *it = StoredProp{tag, std::move(data)};
    return;
  }
  props_.insert(it, StoredProp{tag, std::move(data)});
}

void PropertyBag::Remove(ULONG propId) {
  const ULONG id = propId;
  auto it = LowerBound(props_, id);
  if (it != props_.end() && PROP_ID(it->tag) == id) props_.erase(it);
}

const StoredProp* PropertyBag::Find(ULONG tag) const {
  const ULONG id = PROP_ID(tag);
  const auto it = LowerBound(props_, id);
  return it != props_.end() && PROP_ID(it->tag) == id ? &*it : nullptr;
}

std::vector<ULONG> PropertyBag::Tags() const {
  std::vector<ULONG> tags;
  tags.reserve(props_.size());
  for (const StoredProp& prop : props_) tags.push_back(prop.tag);
  return tags;
}

}  // namespace Morwick::platform
