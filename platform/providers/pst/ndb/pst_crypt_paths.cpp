#include "platform/providers/pst/ndb/pst_crypt_paths.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Morwick::platform::pst {
namespace {

void SubstituteScalar(const SubstitutionTable& table, std::span<std::uint8_t> data) {
  for (auto& b : data) b = table.bytes[b];
}

#if defined(__x86_64__)
// pshufb looks a byte up in 16 entries, so 256 entries take 16 shuffles. Two ways are known:
// compare the high nibble with each row number and keep that row's shuffle (16 compares, ands
// and ors besides the shuffles), or step the index down one row at a time with a signed
// saturating subtract, so that it turns negative, which makes pshufb give zero, for every row
// past the byte's own, and XOR the shuffles of the differenced rows (see SubstitutionTable).
// The second is one step per row instead of three and ran about 1.45 times as fast on 8 KiB
// blocks with AVX2. The two halves of the table run as two such chains, the upper one on the
// index with its top bit flipped; the subtract saturates so that an index of the other half stays
// negative all the way down. One vector at a time: with two, GCC keeps every shuffle alive to
// reorder the XORs, spills, and the loop ran slower.

__attribute__((target("ssse3"))) inline __m128i Row16(const SubstitutionTable& table, int row) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table.rows[row].data()));
}

__attribute__((target("avx2"))) inline __m256i Row32(const SubstitutionTable& table, int row) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(table.rows[row].data()));
}

__attribute__((target("ssse3"))) inline __m128i Lookup16(const SubstitutionTable& table, __m128i x) {
  const __m128i step = _mm_set1_epi8(16);
  __m128i lower = x;
  __m128i upper = _mm_xor_si128(x, _mm_set1_epi8(static_cast<char>(0x80)));
  __m128i result = _mm_xor_si128(_mm_shuffle_epi8(Row16(table, 0), lower),
                                 _mm_shuffle_epi8(Row16(table, 8), upper));
  for (int row = 1; row < 8; ++row) {
    lower = _mm_subs_epi8(lower, step);
    upper = _mm_subs_epi8(upper, step);
    result = _mm_xor_si128(result, _mm_shuffle_epi8(Row16(table, row), lower));
    result = _mm_xor_si128(result, _mm_shuffle_epi8(Row16(table, row + 8), upper));
  }
  return result;
}

// Lookup16 on 32 bytes. A copy rather than one template: the template would have to be built
// for AVX2 to inline its instructions, and could then put AVX2 code into the SSSE3 form.
__attribute__((target("avx2"))) inline __m256i Lookup32(const SubstitutionTable& table, __m256i x) {
  const __m256i step = _mm256_set1_epi8(16);
  __m256i lower = x;
  __m256i upper = _mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(0x80)));
  __m256i result = _mm256_xor_si256(_mm256_shuffle_epi8(Row32(table, 0), lower),
                                    _mm256_shuffle_epi8(Row32(table, 8), upper));
  for (int row = 1; row < 8; ++row) {
    lower = _mm256_subs_epi8(lower, step);
    upper = _mm256_subs_epi8(upper, step);
    result = _mm256_xor_si256(result, _mm256_shuffle_epi8(Row32(table, row), lower));
    result = _mm256_xor_si256(result, _mm256_shuffle_epi8(Row32(table, row + 8), upper));
  }
  return result;
}

// Both forms decode in place and end on one full vector that overlaps the one before it; its
// bytes are read before the loop writes any of them, so the overlap is decoded from the stored
// bytes, not decoded twice.
__attribute__((target("ssse3"))) void SubstituteSsse3(const SubstitutionTable& table,
                                                     std::span<std::uint8_t> data) {
  const std::size_t size = data.size();
  if (size < 16) return SubstituteScalar(table, data);
  std::uint8_t* bytes = data.data();
  auto* last = reinterpret_cast<__m128i*>(bytes + size - 16);
  const __m128i lastStored = _mm_loadu_si128(last);
  for (std::size_t at = 0; at + 16 <= size; at += 16) {
    auto* chunk = reinterpret_cast<__m128i*>(bytes + at);
    _mm_storeu_si128(chunk, Lookup16(table, _mm_loadu_si128(chunk)));
  }
  if (size % 16 != 0) _mm_storeu_si128(last, Lookup16(table, lastStored));
}

__attribute__((target("avx2"))) void SubstituteAvx2(const SubstitutionTable& table,
                                                   std::span<std::uint8_t> data) {
  const std::size_t size = data.size();
  if (size < 32) return SubstituteSsse3(table, data);
  std::uint8_t* bytes = data.data();
  auto* last = reinterpret_cast<__m256i*>(bytes + size - 32);
  const __m256i lastStored = _mm256_loadu_si256(last);
  for (std::size_t at = 0; at + 32 <= size; at += 32) {
    auto* chunk = reinterpret_cast<__m256i*>(bytes + at);
    _mm256_storeu_si256(chunk, Lookup32(table, _mm256_loadu_si256(chunk)));
  }
  if (size % 32 != 0) _mm256_storeu_si256(last, Lookup32(table, lastStored));
}

std::array<SubstitutePath, 3> FindPaths() {
  // Needed where this runs before the library's own start-up code has asked the processor.
  __builtin_cpu_init();
  return {{{"scalar", true, SubstituteScalar},
           {"ssse3", __builtin_cpu_supports("ssse3") != 0, SubstituteSsse3},
           {"avx2", __builtin_cpu_supports("avx2") != 0, SubstituteAvx2}}};
}
#else
std::array<SubstitutePath, 1> FindPaths() {
  return {{{"scalar", true, SubstituteScalar}}};
}
#endif

}  // namespace

std::span<const SubstitutePath> SubstitutePaths() {
  static const auto paths = FindPaths();
  return paths;
}

SubstituteFunction ChosenSubstitute() {
  // The last supported form is the fastest. Asked once: every block read goes through here.
  static const SubstituteFunction chosen = [] {
    SubstituteFunction best = SubstituteScalar;
    for (const SubstitutePath& path : SubstitutePaths())
      if (path.supported) best = path.run;
    return best;
  }();
  return chosen;
}

}  // namespace Morwick::platform::pst
