// The store file, read with positioned reads only: nothing of it is mapped or loaded whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

class PstFile {
 public:
  // Null when the path cannot be opened for reading.
  static std::unique_ptr<PstFile> Open(const std::filesystem::path& path);
  ~PstFile();
  PstFile(const PstFile&) = delete;
  PstFile& operator=(const PstFile&) = delete;

  std::uint64_t Size() const { return size_; }
  // Exactly `size` bytes at `offset`; CorruptData when they lie beyond the end of the file.
  ByteVector Read(std::uint64_t offset, std::size_t size) const;
  void ReadInto(std::uint64_t offset, std::span<std::uint8_t> out) const;

 private:
  PstFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_;
  std::uint64_t size_;
};

}  // namespace Morwick::platform::pst
