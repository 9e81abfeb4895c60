// Property values as the file stores them: the inverse of the reader's decoding.
#pragma once

#include <cstdint>

#include "platform/mapi/property_bag.h"
#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// The stored bytes of a value of the tag's type; PstWriteError when the value does not hold
// that type or the type cannot be stored.
ByteVector EncodePropValue(ULONG tag, const PropData& data);

// Bytes of a table cell of this type (0 for the types whose cell holds an HNID).
std::size_t FixedCellSize(std::uint16_t type);

}  // namespace Morwick::platform::pst
