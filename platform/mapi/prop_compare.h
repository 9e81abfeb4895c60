// The order in which a table sorts values of one column.
#pragma once

#include <optional>

#include "platform/mapi/property_bag.h"

namespace Morwick::platform {

// The value of `tag` in `bag` as a sort key: text of either width as case-folded UTF-16, other
// types as stored (converted where MAPI converts). Nullopt when the row has no usable value:
// missing, PT_ERROR, or of a type that cannot stand for the column.
std::optional<PropData> SortKeyOf(const PropertyBag& bag, ULONG tag);

// <0, 0, >0 for two keys of SortKeyOf. Folded text compares by code unit, binary values byte by byte and then by
// length, numbers and times by value (NaN after every number).
int CompareSortKeys(const PropData& a, const PropData& b);

}  // namespace Morwick::platform
