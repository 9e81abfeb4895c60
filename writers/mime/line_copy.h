// Copying text up to its next line end, the inner loop of the mbox filter.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Morwick::mime_detail {

// Copies the bytes of [from, end) that come before the first CR or LF to `to`, and returns
// where the copy stopped: at that CR or LF, or at `end`. `to` must have room for end - from
// bytes; bytes behind the copied ones, up to that room, may be overwritten. Inline: it is
// called for every line of every mbox body.
inline const char* CopyUpToLineEnd(const char* from, const char* end, char* to) {
#if defined(__SSE2__)
  // Sixteen bytes at a time are looked at and copied in one step: mail lines are short, and
  // two byte searches and a copy for each cost several times the line itself. A block is
  // stored whole even when the line ends inside it, which the room behind `to` allows.
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - from >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), block);
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    if (ends != 0) return from + __builtin_ctz(static_cast<unsigned>(ends));
    from += 16;
    to += 16;
  }
#endif
  for (; from < end && *from != '\r' && *from != '\n'; ++from) *to++ = *from;
  return from;
}

}  // namespace Morwick::mime_detail
