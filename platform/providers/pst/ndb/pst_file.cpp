#include "platform/providers/pst/ndb/pst_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace Morwick::platform::pst {
namespace {

// A window starts a little before the bytes asked for, so that a walk that steps back to the
// block just before, as a table's rows and their heap do, stays inside it.
constexpr std::uint64_t kWindowLead = 4096;

}  // namespace

std::unique_ptr<PstFile> PstFile::Open(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<PstFile>(new PstFile(fd, static_cast<std::uint64_t>(st.st_size)));
}

PstFile::~PstFile() { ::close(fd_); }

ByteVector PstFile::Read(std::uint64_t offset, std::size_t size) const {
  if (offset > size_ || size > size_ - offset) throw CorruptData("read beyond the end of the file");
  if (size < kWindowBytes) {
    std::lock_guard lock(windowMutex_);
    const std::uint8_t* at = Windowed(offset, size);
    return ByteVector(at, at + size);
  }
  ByteVector out(size);
  ReadFile(offset, out.data(), size);
  return out;
}

void PstFile::ReadInto(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) throw CorruptData("read beyond the end of the file");
  if (out.size() < kWindowBytes) {
    std::lock_guard lock(windowMutex_);
    std::memcpy(out.data(), Windowed(offset, out.size()), out.size());
    return;
  }
  ReadFile(offset, out.data(), out.size());
}

void PstFile::ReadFile(std::uint64_t offset, std::uint8_t* out, std::size_t size) const {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw CorruptData("the file could not be read");
    done += static_cast<std::size_t>(got);
  }
}

const std::uint8_t* PstFile::Windowed(std::uint64_t offset, std::size_t size) const {
  if (window_ && offset >= windowAt_ && offset - windowAt_ <= windowSize_ && size <= windowSize_ - (offset - windowAt_))
    return window_.get() + (offset - windowAt_);
  // Read into at once: zeroing it first would be wasted.
  if (!window_) window_ = std::make_unique_for_overwrite<std::uint8_t[]>(kWindowBytes);
  const std::uint64_t lead = std::min<std::uint64_t>(offset % kWindowLead + (offset >= kWindowLead ? kWindowLead : 0),
                                                     kWindowBytes - size);
  const std::uint64_t at = offset - lead;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, size_ - at));
  windowSize_ = 0;
  ReadFile(at, window_.get(), want);
  windowAt_ = at;
  windowSize_ = want;
  return window_.get() + lead;
}

}  // namespace Morwick::platform::pst
