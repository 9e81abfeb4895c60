#include "platform/providers/pst/ndb/pst_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Morwick::platform::pst {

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
  ByteVector out(size);
  ReadInto(offset, out);
  return out;
}

void PstFile::ReadInto(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > size_ || out.size() > size_ - offset) throw CorruptData("read beyond the end of the file");
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw CorruptData("the file could not be read");
    done += static_cast<std::size_t>(got);
  }
}

}  // namespace Morwick::platform::pst
