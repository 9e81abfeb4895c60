// Little-endian fields of the file, read with their bounds checked. Every structure of the
// format is little-endian; a field outside its buffer means the structure is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessaly::platform::pst {

using ByteSpan = std::span<const std::uint8_t>;
using ByteVector = std::vector<std::uint8_t>;

// Raised inside the reader for a structure that cannot be what the format allows. The layers
// above turn it into an absent property, an unreadable row or a failed open.
class CorruptData : public std::runtime_error {
 public:
  explicit CorruptData(const std::string& what) : std::runtime_error(what) {}
};

inline void CheckRange(ByteSpan data, std::size_t offset, std::size_t size, const char* what) {
  if (offset > data.size() || size > data.size() - offset) throw CorruptData(what);
}

inline std::uint8_t Le8(ByteSpan data, std::size_t offset) {
  CheckRange(data, offset, 1, "field outside its structure");
  return data[offset];
}

inline std::uint16_t Le16(ByteSpan data, std::size_t offset) {
  CheckRange(data, offset, 2, "field outside its structure");
  return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

inline std::uint32_t Le32(ByteSpan data, std::size_t offset) {
  CheckRange(data, offset, 4, "field outside its structure");
  return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

inline std::uint64_t Le64(ByteSpan data, std::size_t offset) {
  return static_cast<std::uint64_t>(Le32(data, offset)) |
         (static_cast<std::uint64_t>(Le32(data, offset + 4)) << 32);
}

inline ByteSpan SubSpan(ByteSpan data, std::size_t offset, std::size_t size) {
  CheckRange(data, offset, size, "range outside its structure");
  return data.subspan(offset, size);
}

}  // namespace tessaly::platform::pst
