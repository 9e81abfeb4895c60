// The stream writers collect their output in one stack buffer per call, so that a body of many
// megabytes costs one ostream::write every few kilobytes instead of one call per character.
#pragma once

#include <cstddef>
#include <cstring>
#include <ostream>

namespace Morwick::encoding_detail {

class OutputChunks {
 public:
  explicit OutputChunks(std::ostream& out) : out_(out) {}
  OutputChunks(const OutputChunks&) = delete;
  OutputChunks& operator=(const OutputChunks&) = delete;
  ~OutputChunks() { Flush(); }

  void Put(char c) {
    if (used_ == kSize) Flush();
    buffer_[used_++] = c;
  }
  void Write(const char* data, std::size_t size) {
    while (size > 0) {
      if (used_ == kSize) Flush();
      const std::size_t take = size < kSize - used_ ? size : kSize - used_;
      std::memcpy(buffer_ + used_, data, take);
      used_ += take;
      data += take;
      size -= take;
    }
  }
  // One UTF-16 unit, high byte first.
  void PutBE(char16_t unit) {
    Put(static_cast<char>(unit >> 8));
    Put(static_cast<char>(unit & 0xFF));
  }
  void WriteBE(const char16_t* units, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) PutBE(units[i]);
  }
  // ASCII text written as UTF-16BE units.
  void WriteAsciiBE(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) PutBE(static_cast<unsigned char>(text[i]));
  }
  void Flush() {
    if (used_ == 0) return;
    out_.write(buffer_, static_cast<std::streamsize>(used_));
    used_ = 0;
  }
  // Once the output stream has failed, nothing more reaches the file: the stream writers stop
  // reading their source instead of encoding the rest of a large attachment for nothing.
  bool OutputFailed() const { return out_.fail(); }

 private:
  static constexpr std::size_t kSize = 8192;
  std::ostream& out_;
  std::size_t used_ = 0;
  char buffer_[kSize];
};

}  // namespace Morwick::encoding_detail
