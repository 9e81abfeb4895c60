/*
 * Serves byte ranges of one open file, small ones out of a set of chunks kept in memory, larger
 * ones straight from the descriptor. The public reads first hold the range against the size taken
 * at open, then go through ReadChunked and Chunk or through ReadFile; both ways end in ReadUpTo.
 * The kept chunks and their use counter are shared by the threads reading the file and change only
 * under chunkMutex_. A file that has since become shorter shows up as a short read, which becomes
 * CorruptData.
 */
#include "platform/providers/pst/ndb/pst_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Morwick::platform::pst {

std::unique_ptr<PstFile> PstFile::Open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // A directory opens read-only as well, so the type is checked here. No PstFile owns the
  // descriptor yet, so this path closes it itself.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PstFile>(new PstFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

PstFile::~PstFile() { ::close(fd_); }

std::optional<FileIdentity> IdentityOfFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                      static_cast<std::uint64_t>(st.st_size),
                      static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void PstFile::ReadFile(std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
  if (ReadUpTo(offset, out, size) != size) throw CorruptData("the file could not be read");
}

std::size_t PstFile::ReadUpTo(std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    // A signal before any byte arrived is no failure; the same range is asked for again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CorruptData("the file could not be read");
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

template <class Take>
void PstFile::ReadChunked(std::uint64_t offset, std::size_t size, Take take) const {
  // Held until the last piece is taken: `chunk` points into a slot that another thread's miss
  // could refill.
  std::lock_guard lock(chunkMutex_);
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = offset + done;
    const ByteSpan chunk = Chunk(at / kChunkBytes);
    const auto from = static_cast<std::size_t>(at % kChunkBytes);
    if (from >= chunk.size()) throw CorruptData("the file could not be read");
    // With 64 KiB chunks, 200 bytes at 65436 come as 100 from the end of chunk 0 and 100 from the
    // start of chunk 1.
    const std::size_t n = std::min(size - done, chunk.size() - from);
    take(chunk.subspan(from, n));
    done += n;
  }
}

ByteSpan PstFile::Chunk(std::uint64_t index) const {
  ++uses_;
  // Tried before the budget is looked at, so a repeated hit costs no scan.
  if (KeptChunk& c = chunks_[recent_]; c.bytes && c.index == index) {
    c.lastUse = uses_;
    return {c.bytes.get(), c.size};
  }
  const std::size_t kept = std::clamp(chunkBudget_.Get(), kMinChunks, kChunks);
  // Chunks read before more logons opened give their memory back.
  for (std::size_t i = kept; i < kChunks; ++i) chunks_[i].bytes.reset();
  KeptChunk* oldest = &chunks_[0];
  for (KeptChunk& c : std::span(chunks_).first(kept)) {
    if (c.bytes && c.index == index) {
      c.lastUse = uses_;
      recent_ = static_cast<std::size_t>(&c - chunks_.data());
      return {c.bytes.get(), c.size};
    }
    // Slots never filled have lastUse 0 and uses_ starts at 1, so they are taken before a kept
    // chunk is evicted.
    if (c.lastUse < oldest->lastUse) oldest = &c;
  }
  KeptChunk& c = *oldest;
  recent_ = static_cast<std::size_t>(&c - chunks_.data());
  if (!c.bytes) c.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
  const std::uint64_t at = index * kChunkBytes;
  // Emptied before the read: if ReadUpTo throws, the slot must not offer its former bytes under
  // the new index.
  c.size = 0;
  c.index = index;
  c.lastUse = uses_;
  // Short where the file shrank since it was opened: a read past what it holds now fails.
  c.size = ReadUpTo(at, c.bytes.get(), static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, size_ - at)));
  return {c.bytes.get(), c.size};
}

void PstFile::CheckBounds(std::uint64_t offset, std::size_t size, std::uint64_t fileSize) {
  // Subtracts instead of adding, since offset + size could wrap round. Chunk relies on this check:
  // its size_ - at must not go below zero.
  if (offset > fileSize || size > fileSize - offset) throw CorruptData("read beyond the end of the file");
}

ByteVector PstFile::Read(std::uint64_t offset, std::size_t size) const {
  CheckBounds(offset, size, size_);
  ByteVector out;
  if (size <= kChunkBytes) {
    // Filled as it grows: a buffer zeroed first would be wasted.
    out.reserve(size);
    ReadChunked(offset, size, [&out](ByteSpan piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    return out;
  }
  out.resize(size);
  ReadFile(offset, out.data(), size);
  return out;
}

// When this throws midway, `out` may already hold the first pieces.
void PstFile::ReadInto(std::uint64_t offset, std::span<std::uint8_t> out) const {
  CheckBounds(offset, out.size(), size_);
  if (out.size() <= kChunkBytes) {
    std::size_t done = 0;
    ReadChunked(offset, out.size(), [&](ByteSpan piece) {
      std::memcpy(out.data() + done, piece.data(), piece.size());
      done += piece.size();
    });
    return;
  }
  ReadFile(offset, out.data(), out.size());
}

// Takes no lock: pread carries its own offset and no kept chunk is touched.
void PstFile::ReadUncached(std::uint64_t offset, std::span<std::uint8_t> out) const {
  CheckBounds(offset, out.size(), size_);
  ReadFile(offset, out.data(), out.size());
}

}  // namespace Morwick::platform::pst
