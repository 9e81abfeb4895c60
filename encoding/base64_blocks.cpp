#include "encoding/base64_blocks.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESSALY_BASE64_SSSE3 1
#endif

namespace Morwick::encoding_detail {
namespace {

#if defined(TESSALY_BASE64_SSSE3)

// One block: the twelve bytes become sixteen 6-bit values, one a byte, which become their
// characters by adding an offset that depends only on the range each value falls in
// (A-Z, a-z, 0-9, '+', '/').
__attribute__((target("ssse3"))) __m128i EncodeBlock(__m128i bytes) {
  // Every 32-bit lane takes the three bytes of one group as b1 b0 b2 b1, so that each of its
  // four values lies whole in one 16-bit half and is moved in place by one multiplication.
  const __m128i groups = _mm_shuffle_epi8(bytes, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
  // The first and third value: b0's top six bits, and b1's low four with b2's top two.
  const __m128i high = _mm_mulhi_epu16(_mm_and_si128(groups, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040));
  // The second and fourth: b0's low two bits with b1's top four, and b2's low six.
  const __m128i low = _mm_mullo_epi16(_mm_and_si128(groups, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010));
  const __m128i values = _mm_or_si128(high, low);
  // 0 for A-Z, 1 for a-z, 2-11 for the digits, 12 for '+' and 13 for '/': the offset table's
  // index, with 13 for A-Z.
  __m128i range = _mm_subs_epu8(values, _mm_set1_epi8(51));
  const __m128i upper = _mm_cmpgt_epi8(_mm_set1_epi8(26), values);
  range = _mm_or_si128(range, _mm_and_si128(upper, _mm_set1_epi8(13)));
  const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                        '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
  return _mm_add_epi8(values, _mm_shuffle_epi8(offsets, range));
}

__attribute__((target("ssse3"))) char* EncodeBlocks(const BYTE* in, std::size_t size, char* out, std::size_t& done) {
  std::size_t i = 0;
  for (; i + 16 <= size; i += 12) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), EncodeBlock(bytes));
    out += 16;
  }
  done = i;
  return out;
}

// Asked once: every attachment of the run is encoded on the same processor.
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");

#endif

}  // namespace

char* EncodeBase64Blocks(const BYTE* in, std::size_t size, char* out, std::size_t& done) {
  done = 0;
#if defined(TESSALY_BASE64_SSSE3)
  if (kHaveSsse3) return EncodeBlocks(in, size, out, done);
#else
  (void)in;
  (void)size;
#endif
  return out;
}

}  // namespace Morwick::encoding_detail
