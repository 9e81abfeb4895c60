#include "writers/ical/event_uid.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace Morwick::ical_detail {
namespace {

// [MS-OXOCAL] GlobalObjectId: a 16-byte class id, the instance date (4), the creation time (8),
// reserved (8), the size of the data (4) and the data.
constexpr std::array<std::uint8_t, 16> kGlobalIdClass = {0x04, 0x00, 0x00, 0x00, 0x82, 0x00, 0xE0, 0x00,
                                                         0x74, 0xC5, 0xB7, 0x10, 0x1A, 0x82, 0xE0, 0x08};
constexpr std::size_t kInstanceDateAt = 16;
constexpr std::size_t kInstanceDateSize = 4;
constexpr std::size_t kDataSizeAt = 36;
constexpr std::size_t kDataAt = 40;
constexpr std::string_view kThirdPartyMark = "vCal-Uid";
// The mark and a 4-byte version come before the third party's own text.
constexpr std::size_t kThirdPartyTextAt = kDataAt + 8 + 4;

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, std::uint8_t byte) {
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0x0F];
}

std::uint32_t DwordAt(const std::uint8_t* bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// The third party's text, when it is printable text; empty otherwise.
std::string ThirdPartyUid(const std::uint8_t* bytes, std::size_t size) {
  std::string text;
  for (std::size_t at = kThirdPartyTextAt; at < size && bytes[at] != 0; ++at) {
    if (bytes[at] < 0x20 || bytes[at] == 0x7F) return {};
    text += static_cast<char>(bytes[at]);
  }
  return text;
}

// FNV-1a, 64 bits, over the bytes of one value.
std::uint64_t Fnv(std::uint64_t hash, const SBinary* value) {
  if (value == nullptr || value->lpb == nullptr) return hash;
  for (ULONG i = 0; i < value->cb; ++i) {
    hash ^= value->lpb[i];
    hash *= 0x100000001B3ull;
  }
  // The length closes each value, so that the bytes cannot slide from one value to the other.
  hash ^= value->cb;
  return hash * 0x100000001B3ull;
}

}  // namespace

std::string UidOfGlobalObjectId(const SBinary& id) {
  const std::uint8_t* bytes = id.lpb;
  if (bytes == nullptr || id.cb < kDataAt) return {};
  if (!std::equal(kGlobalIdClass.begin(), kGlobalIdClass.end(), bytes)) return {};
  const std::size_t dataEnd = kDataAt + static_cast<std::size_t>(DwordAt(bytes, kDataSizeAt));
  const std::size_t size = std::min<std::size_t>(id.cb, dataEnd);
  if (size >= kThirdPartyTextAt &&
      std::string_view(reinterpret_cast<const char*>(bytes + kDataAt), kThirdPartyMark.size()) == kThirdPartyMark) {
    std::string text = ThirdPartyUid(bytes, size);
    if (!text.empty()) return text;
  }
  std::string hex;
  hex.reserve(id.cb * 2);
  for (std::size_t at = 0; at < id.cb; ++at) {
    const bool instanceDate = at >= kInstanceDateAt && at < kInstanceDateAt + kInstanceDateSize;
    AppendHex(hex, instanceDate ? 0 : bytes[at]);
  }
  return hex;
}

std::string UidOfEntry(const SBinary* storeRecordKey, const SBinary* entryId) {
  std::string hex;
  for (const std::uint64_t seed : {0xCBF29CE484222325ull, 0x84222325CBF29CE4ull}) {
    const std::uint64_t hash = Fnv(Fnv(seed, storeRecordKey), entryId);
    for (int shift = 56; shift >= 0; shift -= 8) AppendHex(hex, static_cast<std::uint8_t>(hash >> shift));
  }
  return hex;
}

}  // namespace Morwick::ical_detail
