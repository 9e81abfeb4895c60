// What the platform knows about property types: which exist, and which stored alternative of a
// PropData belongs to each.
#pragma once

#include "platform/mapi/known_prop_types.h"
#include "platform/mapi/prop_type_fit.h"
#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// A type MAPI defines (single or multi-valued), without MV_INSTANCE.
inline bool IsKnownPropType(ULONG type) {
  using known_prop_types::kKnownTypes;
  const ULONG base = type & ~MV_FLAG;
  if (base >= known_prop_types::kTypeSpan) return false;
  return (type & MV_FLAG) != 0 ? kKnownTypes.multi[base] : kKnownTypes.single[base];
}
inline bool IsMultiValued(ULONG type) { return (type & MV_FLAG) != 0; }
bool IsTextType(ULONG type);  // PT_STRING8 or PT_UNICODE, single or multi-valued
// True when `data` holds the alternative that property_bag.h gives for `type`.
inline bool DataFitsType(const PropData& data, ULONG type) {
  using prop_type_fit::kFitMap;
  const ULONG base = type & ~MV_FLAG;
  const std::size_t alternative = data.index();
  // A valueless variant fits nothing.
  if (base >= known_prop_types::kTypeSpan || alternative >= 32) return false;
  const prop_type_fit::AlternativeSet fits = (type & MV_FLAG) != 0 ? kFitMap.multi[base] : kFitMap.single[base];
  return ((fits >> alternative) & 1) != 0;
}

}  // namespace Morwick::platform
