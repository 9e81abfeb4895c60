#include "encoding/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "encoding/base64_core.h"
#include "platform/win32/win32_shell.h"

namespace Morwick {
namespace encoding_detail {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof(kAlphabet) == 65);

char* EncodeGroup(const BYTE* in, std::size_t size, char* out) {
  const unsigned b0 = in[0];
  const unsigned b1 = size > 1 ? in[1] : 0;
  const unsigned b2 = size > 2 ? in[2] : 0;
  *out++ = kAlphabet[b0 >> 2];
  *out++ = kAlphabet[((b0 & 0x03) << 4) | (b1 >> 4)];
  *out++ = size > 1 ? kAlphabet[((b1 & 0x0F) << 2) | (b2 >> 6)] : '=';
  *out++ = size > 2 ? kAlphabet[b2 & 0x3F] : '=';
  return out;
}

// The two characters of every 12 bits: a whole group of three bytes is two lookups instead of
// four, which halves the work for attachments, most of what a mail export encodes.
constexpr auto kPairs = [] {
  std::array<std::array<char, 2>, 4096> pairs{};
  for (std::size_t bits = 0; bits < pairs.size(); ++bits) pairs[bits] = {kAlphabet[bits >> 6], kAlphabet[bits & 0x3F]};
  return pairs;
}();

char* PutPair(std::uint64_t bits, char* out) {
  std::memcpy(out, kPairs[bits & 0xFFF].data(), 2);
  return out + 2;
}

}  // namespace

char* EncodeBase64(const BYTE* in, std::size_t size, char* out) {
  std::size_t i = 0;
  // Two groups from each eight bytes read (six of them used) in one load, where the bytes of a
  // group one by one cost a load each.
  for (; i + 8 <= size; i += 6) {
    std::uint64_t word = 0;
    std::memcpy(&word, in + i, sizeof word);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    out = PutPair(word >> 52, out);
    out = PutPair(word >> 40, out);
    out = PutPair(word >> 28, out);
    out = PutPair(word >> 16, out);
  }
  for (; i + 3 <= size; i += 3) {
    const std::uint64_t group = (unsigned{in[i]} << 16) | (unsigned{in[i + 1]} << 8) | in[i + 2];
    out = PutPair(group >> 12, out);
    out = PutPair(group, out);
  }
  if (i < size) out = EncodeGroup(in + i, size - i, out);
  return out;
}

}  // namespace encoding_detail

namespace {

// The encoder has no error code: the user is told, and the text ends where the room ended.
void ReportInsufficientBuffer() {
  MessageBoxW(nullptr, u"Insufficient encoding buffer for output.", u"ERROR", MB_OK | MB_ICONERROR);
}

}  // namespace

void Base64EncodeBuffer(const BYTE* in, std::int32_t length, char* out, std::int32_t size) {
  if (in == nullptr) length = 0;
  if (out == nullptr || size < 1) {
    if (length > 0) ReportInsufficientBuffer();
    return;
  }
  std::int64_t written = 0;
  for (std::int64_t i = 0; i < length; i += 3) {
    if (size - written < 5) {
      ReportInsufficientBuffer();
      break;
    }
    const std::int64_t group = length - i < 3 ? length - i : 3;
    encoding_detail::EncodeBase64(in + i, static_cast<std::size_t>(group), out + written);
    written += 4;
  }
  out[written] = '\0';
}

}  // namespace Morwick
