// Little-endian fields of the file, read with their bounds checked. Every structure of the
// format is little-endian; a field outside its buffer means the structure is damaged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace Morwick::platform::pst {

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

// The writing half, for the writer and for tests that build structures by hand.
template <class T>
void PutLe(std::uint8_t* out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
inline void Put16(std::uint8_t* out, std::uint16_t value) { PutLe(out, value); }
inline void Put32(std::uint8_t* out, std::uint32_t value) { PutLe(out, value); }
inline void Put64(std::uint8_t* out, std::uint64_t value) { PutLe(out, value); }

// Into a buffer at `offset`, which must hold the field.
template <class T>
void PutLeAt(ByteVector& data, std::size_t offset, T value) {
  CheckRange(data, offset, sizeof(T), "field outside its structure");
  PutLe(data.data() + offset, value);
}
inline void Put16(ByteVector& data, std::size_t offset, std::uint16_t value) { PutLeAt(data, offset, value); }
inline void Put32(ByteVector& data, std::size_t offset, std::uint32_t value) { PutLeAt(data, offset, value); }
inline void Put64(ByteVector& data, std::size_t offset, std::uint64_t value) { PutLeAt(data, offset, value); }

// At the end of a growing buffer.
template <class T>
void AppendLe(ByteVector& out, T value) {
  for (std::size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace Morwick::platform::pst
