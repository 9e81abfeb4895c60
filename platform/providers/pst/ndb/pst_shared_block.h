// A decoded block's bytes, shared by the cache and the nodes that read them and never changed
// once made. The buffers come back to a free list of the thread that lets them go: an export
// reads a block for every one the cache drops, and the allocator's path for buffers of a few
// KiB costs more than the read.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

class SharedBlock {
 public:
  SharedBlock() = default;
  SharedBlock(std::nullptr_t) {}
  // A block of `size` bytes, their values unset, for its one owner to fill before sharing it.
  static SharedBlock Make(std::size_t size);
  static SharedBlock Copy(ByteSpan bytes);

  SharedBlock(const SharedBlock& other) noexcept : buffer_(other.buffer_) {
    if (buffer_ != nullptr) buffer_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedBlock(SharedBlock&& other) noexcept : buffer_(std::exchange(other.buffer_, nullptr)) {}
  SharedBlock& operator=(SharedBlock other) noexcept {
    std::swap(buffer_, other.buffer_);
    return *this;
  }
  ~SharedBlock() { reset(); }
  void reset() noexcept {
    if (buffer_ != nullptr) Unref();
  }

  explicit operator bool() const { return buffer_ != nullptr; }
  friend bool operator==(const SharedBlock& block, std::nullptr_t) { return block.buffer_ == nullptr; }
  const std::uint8_t* data() const { return Bytes(); }
  std::size_t size() const { return buffer_ == nullptr ? 0 : buffer_->size; }
  ByteSpan Span() const { return {data(), size()}; }

  // Only while it has not been handed on: the one reader fills, checks and decodes in place.
  std::span<std::uint8_t> Writable() { return {Bytes(), size()}; }
  // Cuts it to its first `size` bytes (the trailer off a stored block).
  void Shrink(std::size_t size);

 private:
  // Followed in the same allocation by the bytes.
  struct Buffer {
    std::atomic<std::uint32_t> refs{1};
    std::uint32_t size = 0;
    // Index into the free lists; kUnpooled for a buffer larger than the largest class.
    std::uint32_t sizeClass = 0;
  };
  explicit SharedBlock(Buffer* buffer) : buffer_(buffer) {}
  // The bytes follow the header at an offset that keeps them aligned for any field read.
  static constexpr std::size_t kHeaderBytes = 16;
  std::uint8_t* Bytes() const {
    return buffer_ == nullptr ? nullptr : reinterpret_cast<std::uint8_t*>(buffer_) + kHeaderBytes;
  }
  void Unref() noexcept;
  static void Release(Buffer* buffer) noexcept;
  friend class BlockFreeLists;

  Buffer* buffer_ = nullptr;
};

}  // namespace Morwick::platform::pst
