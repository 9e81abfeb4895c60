#include "encoding/base64_vector.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Morwick::encoding_detail {
namespace {

#if defined(__x86_64__)

constexpr char kOffsetBytes[16] = {'a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                   '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A',      0,        0};

// Each 32-bit lane of the result holds one group's four 6-bit indices, one a byte, from the
// group's bytes b0 b1 b2 arranged as b1 b0 b2 b1: the first and second index are then bits
// 15-10 and 9-4 of the low half, the third and fourth bits 11-6 and 5-0 of the high half, and
// one multiply of each half moves them into their bytes.
__attribute__((target("ssse3"))) inline __m128i Indices(__m128i v) {
  return _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(v, _mm_set1_epi32(0x0FC0FC00)), _mm_set1_epi32(0x04000040)),
                      _mm_mullo_epi16(_mm_and_si128(v, _mm_set1_epi32(0x003F03F0)), _mm_set1_epi32(0x01000010)));
}

// Index to character without a 64-entry table: indices are first reduced to one of 14 classes
// (0-25, 26-51, each of 52-61, 62, 63), and a 16-entry shuffle of kOffsetBytes gives the
// class's offset.
__attribute__((target("ssse3"))) inline __m128i Characters(__m128i indices, __m128i offsets) {
  const __m128i below26 = _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), indices), _mm_set1_epi8(13));
  const __m128i classes = _mm_or_si128(_mm_subs_epu8(indices, _mm_set1_epi8(51)), below26);
  return _mm_add_epi8(_mm_shuffle_epi8(offsets, classes), indices);
}

// The same two steps on both halves at once.
__attribute__((target("avx2"))) inline __m256i Indices(__m256i v) {
  return _mm256_or_si256(
      _mm256_mulhi_epu16(_mm256_and_si256(v, _mm256_set1_epi32(0x0FC0FC00)), _mm256_set1_epi32(0x04000040)),
      _mm256_mullo_epi16(_mm256_and_si256(v, _mm256_set1_epi32(0x003F03F0)), _mm256_set1_epi32(0x01000010)));
}

__attribute__((target("avx2"))) inline __m256i Characters(__m256i indices, __m256i offsets) {
  const __m256i below26 = _mm256_and_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(26), indices), _mm256_set1_epi8(13));
  const __m256i classes = _mm256_or_si256(_mm256_subs_epu8(indices, _mm256_set1_epi8(51)), below26);
  return _mm256_add_epi8(_mm256_shuffle_epi8(offsets, classes), indices);
}

__attribute__((target("ssse3"))) std::size_t EncodeSsse3(const BYTE* in, std::size_t size, char* out) {
  const __m128i arrange = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kOffsetBytes));
  std::size_t done = 0;
  // A step reads 16 bytes and encodes 12 of them.
  for (; done + 16 <= size; done += 12, out += 16) {
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done)), arrange);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Characters(Indices(v), offsets));
  }
  return done;
}

__attribute__((target("avx2"))) std::size_t EncodeAvx2(const BYTE* in, std::size_t size, char* out) {
  const __m256i arrange = _mm256_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10,  //
                                           1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
  const __m256i offsets =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(kOffsetBytes)));
  std::size_t done = 0;
  // A step encodes 24 bytes, 12 in each half, reading 28: the shuffle cannot cross halves, so
  // the second half is loaded from byte 12 on its own.
  for (; done + 28 <= size; done += 24, out += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + done + 12));
    const __m256i v = _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1), arrange);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Characters(Indices(v), offsets));
  }
  return done;
}

#endif

}  // namespace

bool Base64PathAvailable(Base64Path path) {
  switch (path) {
    case Base64Path::kScalar: return true;
#if defined(__x86_64__)
    case Base64Path::kSsse3: return __builtin_cpu_supports("ssse3");
    case Base64Path::kAvx2: return __builtin_cpu_supports("avx2");
#else
    case Base64Path::kSsse3:
    case Base64Path::kAvx2: return false;
#endif
  }
  return false;
}

Base64Path FastestBase64Path() {
  static const Base64Path fastest = Base64PathAvailable(Base64Path::kAvx2)    ? Base64Path::kAvx2
                                    : Base64PathAvailable(Base64Path::kSsse3) ? Base64Path::kSsse3
                                                                              : Base64Path::kScalar;
  return fastest;
}

std::size_t EncodeBase64Groups(Base64Path path, const BYTE* in, std::size_t size, char* out) {
#if defined(__x86_64__)
  if (path == Base64Path::kAvx2) return EncodeAvx2(in, size, out);
  if (path == Base64Path::kSsse3) return EncodeSsse3(in, size, out);
#else
  (void)path;
  (void)in;
  (void)size;
  (void)out;
#endif
  return 0;
}

}  // namespace Morwick::encoding_detail
