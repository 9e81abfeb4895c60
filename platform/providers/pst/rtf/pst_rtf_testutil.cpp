#include "platform/providers/pst/rtf/pst_rtf_testutil.h"

namespace Morwick::platform::pst {

ByteVector StoredRtf(const std::string& rtf) {
  // The header's sizes are little-endian; "MELA" marks the stored form, whose CRC is 0.
  ByteVector out = {0, 0, 0, 0, 0, 0, 0, 0, 'M', 'E', 'L', 'A', 0, 0, 0, 0};
  const auto size = static_cast<std::uint32_t>(rtf.size());
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>((size + 12) >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  out.insert(out.end(), rtf.begin(), rtf.end());
  return out;
}

}  // namespace Morwick::platform::pst
