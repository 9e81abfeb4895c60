// The store file, read with positioned reads only: nothing of it is mapped or loaded whole. A
// mapping would turn a file cut short while it is read into a SIGBUS; a read comes back short
// instead, and that is a damaged store like any other.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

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

  // Blocks and pages sit mostly in the order a walk asks for them: one read(2) brings the next
  // few hundred of them. A read as large as this goes to the file directly.
  static constexpr std::size_t kWindowBytes = std::size_t{256} << 10;

 private:
  PstFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  // Whole, or CorruptData: a file that shrank since it was opened ends early.
  void ReadFile(std::uint64_t offset, std::uint8_t* out, std::size_t size) const;
  // The window's bytes for [offset, offset + size), refilled from `offset` when it lacks them;
  // under windowMutex_.
  const std::uint8_t* Windowed(std::uint64_t offset, std::size_t size) const;

  int fd_;
  std::uint64_t size_;
  // One store file may be read by the page cache of another thread.
  mutable std::mutex windowMutex_;
  mutable std::unique_ptr<std::uint8_t[]> window_;
  mutable std::uint64_t windowAt_ = 0;
  mutable std::size_t windowSize_ = 0;
};

}  // namespace Morwick::platform::pst
