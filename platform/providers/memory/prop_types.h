// Which stored value fits which property type, and how large a value is.
#pragma once

#include <cstdint>

#include "platform/mapi/property_bag.h"

namespace Morwick::platform::memory {

// Converts what a caller obviously meant (a double for PT_R4, text bytes for PT_BINARY, ...)
// into the alternative of `type`; other values are left alone.
PropData Normalize(ULONG type, PropData data);
// Bytes of the value as a provider would count them (UTF-16 text two bytes a unit).
std::uint64_t ValueSize(const PropData& data);
// The fewest bytes any answer of the value takes (UTF-16 text asked as 8-bit: a byte a unit).
std::uint64_t SmallestAnswerSize(const PropData& data);
// PT_BINARY, PT_STRING8 and PT_UNICODE: the types served as streams.
bool IsStreamType(ULONG type);

}  // namespace Morwick::platform::memory
