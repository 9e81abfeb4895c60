#include "encoding/utf16_units.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Morwick::encoding_detail {

// Written with SSE2 where there is SSE2: the compiler's own vector code for these loops takes
// about twice the steps, and every unit of every body passes through both.

bool HasZeroUnit(const char16_t* units, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i found = zero;
  for (; i + 32 <= count; i += 32) {
    const auto* at = reinterpret_cast<const __m128i*>(units + i);
    const __m128i first = _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(at), zero),
                                       _mm_cmpeq_epi16(_mm_loadu_si128(at + 1), zero));
    const __m128i second = _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(at + 2), zero),
                                        _mm_cmpeq_epi16(_mm_loadu_si128(at + 3), zero));
    found = _mm_or_si128(found, _mm_or_si128(first, second));
  }
  if (_mm_movemask_epi8(found) != 0) return true;
#endif
  bool zeroUnit = false;
  for (; i < count; ++i) zeroUnit |= units[i] == u'\0';
  return zeroUnit;
}

bool NarrowAsciiUnits(const char16_t* units, std::size_t count, char* out) {
  std::size_t i = 0;
  bool ascii = true;
#if defined(__SSE2__)
  __m128i seen = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const auto* at = reinterpret_cast<const __m128i*>(units + i);
    const __m128i low = _mm_loadu_si128(at);
    const __m128i high = _mm_loadu_si128(at + 1);
    seen = _mm_or_si128(seen, _mm_or_si128(low, high));
    // Saturated, so a unit beyond one byte gives 0xFF: such text is no ASCII anyway.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
  }
  const __m128i beyondAscii = _mm_and_si128(seen, _mm_set1_epi16(static_cast<short>(0xFF80)));
  ascii = _mm_movemask_epi8(_mm_cmpeq_epi16(beyondAscii, _mm_setzero_si128())) == 0xFFFF;
#endif
  char16_t rest = 0;
  for (; i < count; ++i) {
    rest |= units[i];
    out[i] = static_cast<char>(units[i]);
  }
  return ascii && rest < 0x80;
}

}  // namespace Morwick::encoding_detail
