// Copying text up to its next line end, the inner loop of the mbox filter.
#pragma once

#include <cstddef>

namespace Morwick::mime_detail {

// Copies the bytes of [from, end) that come before the first CR or LF to `to`, and returns
// where the copy stopped: at that CR or LF, or at `end`. `to` must have room for end - from
// bytes; bytes behind the copied ones, up to that room, may be overwritten.
const char* CopyUpToLineEnd(const char* from, const char* end, char* to);

}  // namespace Morwick::mime_detail
