// The two keyless obfuscations a store may apply to its data blocks. Both are byte
// substitutions; the cyclic one also mixes in the block id.
#pragma once

#include <cstdint>
#include <span>

namespace Morwick::platform::pst {

enum class CryptMethod : std::uint8_t { kNone = 0x00, kPermute = 0x01, kCyclic = 0x02 };

// Decodes `data` in place as read from a block of id `bid`.
void DecodeBlock(CryptMethod method, std::uint64_t bid, std::span<std::uint8_t> data);
// The inverse, for tests that build blocks.
void EncodeBlock(CryptMethod method, std::uint64_t bid, std::span<std::uint8_t> data);

}  // namespace Morwick::platform::pst
