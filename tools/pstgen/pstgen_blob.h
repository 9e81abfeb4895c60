// Little-endian binary property values, written field by field.
#pragma once

#include <cstdint>
#include <string>

#include "platform/mapi/property_bag.h"

namespace Morwick::pstgen {

// Appends integers low byte first and strings without length or terminator to one buffer. Each
// appender returns the writer, so calls chain in field order until Take moves the buffer out.
class BlobWriter {
 public:
  BlobWriter& Byte(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  BlobWriter& Word(std::uint16_t value) { return Byte(value & 0xFF).Byte(static_cast<std::uint8_t>(value >> 8)); }
  // Low word first, so 0x01020304 goes out as 04 03 02 01.
  BlobWriter& Dword(std::uint32_t value) {
    return Word(static_cast<std::uint16_t>(value)).Word(static_cast<std::uint16_t>(value >> 16));
  }
  BlobWriter& Text(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  BlobWriter& Wide(const std::u16string& text) {
    for (char16_t c : text) Word(c);
    return *this;
  }
  platform::Bytes Take() { return std::move(bytes_); }

 private:
  platform::Bytes bytes_;
};

}  // namespace Morwick::pstgen
