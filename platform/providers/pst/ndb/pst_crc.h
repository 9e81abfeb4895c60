// The CRC-32 of the format: reflected polynomial 0xEDB88320, started at 0 and not inverted, so
// that a page's or block's stored dwCRC can be compared directly.
#pragma once

#include <cstdint>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

std::uint32_t ComputeCrc(std::uint32_t crc, ByteSpan data);

}  // namespace Morwick::platform::pst
