// The store file, read with positioned reads only: nothing of it is mapped or loaded whole. A
// mapping would turn a file cut short while it is read into a SIGBUS; a read comes back short
// instead, and that is a damaged store like any other.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_shared_budget.h"

namespace Morwick::platform::pst {

// Which file a path names, and its version as the file system tells it.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNanoseconds = 0;

  auto operator<=>(const FileIdentity&) const = default;
};
// None when nothing at `path` can be looked at.
std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path);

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
  // The same read straight from the file, past the kept chunks: for the trees' pages, which
  // their readers keep themselves. A chunk read for a page or two would evict the
  // chunks the blocks of a batch are read from, and those would be read again.
  void ReadUncached(std::uint64_t offset, std::span<std::uint8_t> out) const;

  // Blocks and pages sit mostly in the order a walk asks for them, though a walk reads in more
  // than one place at once (a batch of messages, their subnodes, the folder's table and the
  // index written last) and comes back over a batch more than once: the file is read a chunk
  // at a time, a few chunks kept. A read larger than a chunk goes to the file directly. Chunks
  // of 64 KiB read a small store a good part faster than chunks of 128 KiB, which read more
  // of it than its export asks for; twice as many keep the same bytes in reach.
  static constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
  static constexpr std::size_t kChunks = 32;
  // Before the first read: the chunks are split among the logons `logons` counts, each
  // keeping at least kMinChunks. A megabyte is what keeps a thread's batch, its subnodes and
  // its folder's table in reach: with half of it, eight threads on a store of eight folders
  // read the file one and a half times over.
  void ShareWith(std::shared_ptr<const std::atomic<std::size_t>> logons) { chunkBudget_.ShareWith(std::move(logons)); }
  static constexpr std::size_t kMinChunks = 16;

 private:
  PstFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  // Whole, or CorruptData: a file that shrank since it was opened ends early.
  void ReadFile(std::uint64_t offset, std::uint8_t* out, std::size_t size) const;
  // Up to `size` bytes, fewer where the file now ends.
  std::size_t ReadUpTo(std::uint64_t offset, std::uint8_t* out, std::size_t size) const;
  // Hands `take` the pieces of [offset, offset + size) in order, out of the chunks that hold
  // them.
  template <class Take>
  void ReadChunked(std::uint64_t offset, std::size_t size, Take take) const;
  // The chunk `index` as far as the file holds it, read when no kept chunk is it. Under
  // chunkMutex_.
  ByteSpan Chunk(std::uint64_t index) const;
  static void CheckBounds(std::uint64_t offset, std::size_t size, std::uint64_t fileSize);

  int fd_;
  std::uint64_t size_;
  // One store file may be read by the page cache of another thread.
  mutable std::mutex chunkMutex_;
  struct KeptChunk {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t index = 0;
    std::size_t size = 0;
    std::uint64_t lastUse = 0;
  };
  mutable std::array<KeptChunk, kChunks> chunks_;
  mutable std::uint64_t uses_ = 0;
  // The chunk the last read came from, which most reads come back to.
  mutable std::size_t recent_ = 0;
  SharedBudget chunkBudget_{kChunks};
};

}  // namespace Morwick::platform::pst
