// Property values as the file stores them, turned into the platform's owned values.
#pragma once

#include <cstdint>

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// Decodes the bytes of a value of `type`. False when the type is not one a stored value can
// hold (PT_OBJECT, server entry ids, unknown types) or the bytes do not fit the type; the
// property is then absent and the rest of its item is still served.
bool DecodePropValue(std::uint16_t type, ByteSpan bytes, PropData& out);

// True for the types DecodePropValue knows.
bool IsSupportedType(std::uint16_t type);

// UTF-16LE bytes as text; an odd last byte is dropped.
std::u16string DecodeUtf16(ByteSpan bytes);

}  // namespace Morwick::platform::pst
