// Base64 groups encoded many at a time with the CPU's vector instructions. Attachments are
// most of the bytes a mail export encodes; a vector step turns 12 or 24 bytes into characters
// in the time the table lookups take for three.
#pragma once

#include <cstddef>

#include "platform/mapi/mapi_types.h"

namespace Morwick::encoding_detail {

enum class Base64Path { kScalar, kSsse3, kAvx2 };

bool Base64PathAvailable(Base64Path path);
// The widest path this CPU runs, chosen once.
Base64Path FastestBase64Path();

// Encodes whole groups of three from the start of `in`, as many as the path's steps cover
// without reading past `size`; returns the bytes it took (a multiple of three) after writing
// four characters for each three of them to `out`. The scalar path takes none.
std::size_t EncodeBase64Groups(Base64Path path, const BYTE* in, std::size_t size, char* out);

// EncodeBase64 on the given path: its groups, then the rest one group at a time.
char* EncodeBase64On(Base64Path path, const BYTE* in, std::size_t size, char* out);

}  // namespace Morwick::encoding_detail
