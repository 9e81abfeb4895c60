#include "platform/providers/pst/ndb/pst_crc.h"

#include <libdeflate.h>

namespace Morwick::platform::pst {

// libdeflate's CRC-32 is the same polynomial with the register inverted before and after;
// inverting around it undoes both. It folds with carry-less multiplication where the processor
// has it, some five times the speed of a table walk on blocks of a few KiB.
std::uint32_t ComputeCrc(std::uint32_t crc, ByteSpan data) {
  // libdeflate answers its initial value for a null buffer, which an empty span may hold.
  if (data.empty()) return crc;
  return ~libdeflate_crc32(~crc, data.data(), data.size());
}

}  // namespace Morwick::platform::pst
