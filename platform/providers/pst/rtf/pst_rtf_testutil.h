// Compressed-RTF streams for tests, in the stored (uncompressed) form, so that a test can write
// its RTF as text.
#pragma once

#include <string>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

ByteVector StoredRtf(const std::string& rtf);

}  // namespace Morwick::platform::pst
