#include "encoding/stable_uid.h"

namespace Morwick {

namespace {

using Hash = unsigned __int128;

constexpr Hash kOffsetBasis = (static_cast<Hash>(0x6C62272E07BB0142ULL) << 64) | 0x62B821756295C58DULL;
constexpr Hash kPrime = (static_cast<Hash>(0x0000000001000000ULL) << 64) | 0x000000000000013BULL;

void Mix(Hash& hash, std::uint8_t byte) {
  hash ^= byte;
  hash *= kPrime;
}

// FNV's last multiplication spreads the last bytes into few bits; the finalizer of splitmix64 on
// both halves, each mixed with the other, spreads every byte over the whole identifier.
std::uint64_t Avalanche(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

Hash Finished(Hash hash) {
  std::uint64_t high = static_cast<std::uint64_t>(hash >> 64);
  std::uint64_t low = static_cast<std::uint64_t>(hash);
  low = Avalanche(low ^ high);
  high = Avalanche(high ^ low);
  return static_cast<Hash>(high) << 64 | low;
}

}  // namespace

std::string StableUid(std::initializer_list<std::basic_string_view<std::uint8_t>> pieces) {
  Hash hash = kOffsetBasis;
  for (const auto piece : pieces) {
    const std::uint64_t size = piece.size();
    for (int shift = 0; shift < 64; shift += 8) Mix(hash, static_cast<std::uint8_t>(size >> shift));
    for (const std::uint8_t byte : piece) Mix(hash, byte);
  }
  hash = Finished(hash);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uid;
  for (int nibble = 31; nibble >= 0; --nibble) {
    uid.push_back(kHex[static_cast<unsigned>(hash >> (nibble * 4)) & 0xF]);
    if (nibble == 24 || nibble == 20 || nibble == 16 || nibble == 12) uid.push_back('-');
  }
  return uid;
}

}  // namespace Morwick
