// Base64 of twelve bytes at a time with the vector instructions of the processor it runs on.
#pragma once

#include <cstddef>

#include "platform/mapi/mapi_types.h"

namespace Morwick::encoding_detail {

// Encodes whole 12-byte blocks from the start of `in` while at least 16 bytes remain (a step
// loads 16), or none where the processor has no SSSE3. Sets `done` to the bytes encoded and
// returns the end of the characters written, 16 for each block.
char* EncodeBase64Blocks(const BYTE* in, std::size_t size, char* out, std::size_t& done);

}  // namespace Morwick::encoding_detail
