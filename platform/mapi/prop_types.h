// What the platform knows about property types: which exist, and which stored alternative of a
// PropData belongs to each.
#pragma once

#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// A type MAPI defines (single or multi-valued), without MV_INSTANCE.
bool IsKnownPropType(ULONG type);
bool IsMultiValued(ULONG type);
bool IsTextType(ULONG type);  // PT_STRING8 or PT_UNICODE, single or multi-valued
// True when `data` holds the alternative that property_bag.h gives for `type`.
bool DataFitsType(const PropData& data, ULONG type);

}  // namespace Morwick::platform
