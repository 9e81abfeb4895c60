// Whole-piece scans of UTF-16 text, the inner loops of every body copy.
#pragma once

#include <cstddef>

namespace Morwick::encoding_detail {

// Whether any of the `count` units is U+0000.
bool HasZeroUnit(const char16_t* units, std::size_t count);

// Writes each unit's low byte to `out` (room for `count` bytes) and tells whether every unit
// is ASCII, in which case `out` holds the text itself; otherwise its bytes mean nothing.
bool NarrowAsciiUnits(const char16_t* units, std::size_t count, char* out);

}  // namespace Morwick::encoding_detail
