// The conversions MAPI makes when a property is asked for with another type than it is stored
// with: 8-bit text and UTF-16 text into each other, single and multi-valued.
#pragma once

#include <optional>

#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// `askedType` PT_UNSPECIFIED takes the stored type. Nullopt when MAPI does not convert between
// the two types, or when the stored value does not fit its own tag.
std::optional<PropData> ValueAs(const StoredProp& prop, ULONG askedType, ULONG codePage);

}  // namespace Morwick::platform
