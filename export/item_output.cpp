#include "export/item_output.h"

#include <sys/resource.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace Morwick::detail {
namespace {

// Below the allocator's threshold for mapped blocks, so a thread's buffer comes from its heap:
// on a virtual machine each new page costs microseconds to fault in, and a megabyte of them was
// most of what a small store's export spent beyond its own work.
constexpr std::size_t kCapacity = std::size_t{256} << 10;
// An item end writes out when this much is held: a write every few hundred messages, and room
// left for the next message before the buffer would spill in the middle of one.
constexpr std::size_t kWriteAt = kCapacity / 2;
// Of the file system's free space only this share is counted on: others may write meanwhile,
// and blocks and metadata take more than the bytes.
constexpr std::uint64_t kFreeShareDivisor = 2;
constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

std::uint64_t FileSizeLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
  return static_cast<std::uint64_t>(limit.rlim_cur);
}

// Zero when the file system cannot tell: every item is then written out at its end.
std::uint64_t FreeBytes(const std::string& path) {
  struct statvfs info {};
  if (statvfs(path.c_str(), &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

}  // namespace

void ItemOutput::Buffer::Attach(std::ofstream& file, std::string_view path, std::uint64_t position) {
  _file = &file;
  _path.assign(path);
  if (!_data) _data = std::make_unique_for_overwrite<char[]>(kCapacity);
  setp(_data.get(), _data.get() + kCapacity);
  _base = position;
  _itemEnd = _base;
  _writtenEnd = _base;
  _budgetEnd = _base;
  _failed = file.fail();
}

bool ItemOutput::Buffer::Detach() {
  const bool written = _file == nullptr || (WriteOut() && !_file->fail());
  _file = nullptr;
  setp(nullptr, nullptr);
  return written;
}

std::uint64_t ItemOutput::Buffer::Position() const { return _base + Held(); }

bool ItemOutput::Buffer::WriteOut() {
  if (_failed || _file == nullptr) return false;
  const std::size_t held = Held();
  if (held > 0) _file->write(pbase(), static_cast<std::streamsize>(held));
  if (_file->fail()) {
    _failed = true;
    return false;
  }
  _base += held;
  // What was held ended with whole items, or began a new one after the last item end.
  _writtenEnd = _itemEnd;
  setp(_data.get(), _data.get() + kCapacity);
  return true;
}

void ItemOutput::Buffer::RefreshBudget() {
  const std::uint64_t free = FreeBytes(_path) / kFreeShareDivisor;
  const std::uint64_t disk = free > kUnlimited - _base ? kUnlimited : _base + free;
  _budgetEnd = std::min(disk, FileSizeLimit());
}

bool ItemOutput::Buffer::EndItem() {
  if (_failed || _file == nullptr) return false;
  const bool due = Held() >= kWriteAt || Position() > _budgetEnd;
  if (due && !WriteOut()) return false;
  _itemEnd = Position();
  if (!due) return true;
  _writtenEnd = _itemEnd;
  if (_base > _budgetEnd || _budgetEnd - _base < kWriteAt) RefreshBudget();
  return true;
}

std::uint64_t ItemOutput::Buffer::WholeEnd(std::uint64_t fileSize) const {
  // The item that failed began at the last item end; a file that holds less than that lost an
  // earlier write, and only what was written before it is known whole.
  return fileSize >= _itemEnd ? _itemEnd : std::min(_writtenEnd, fileSize);
}

ItemOutput::Buffer::int_type ItemOutput::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (pptr() == epptr() && !WriteOut()) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize ItemOutput::Buffer::xsputn(const char* data, std::streamsize size) {
  std::streamsize done = 0;
  while (done < size) {
    if (pptr() == epptr() && !WriteOut()) break;
    const std::streamsize take = std::min<std::streamsize>(size - done, epptr() - pptr());
    std::memcpy(pptr(), data + done, static_cast<std::size_t>(take));
    pbump(static_cast<int>(take));
    done += take;
  }
  return done;
}

int ItemOutput::Buffer::sync() { return WriteOut() && _file->flush() && !_file->fail() ? 0 : -1; }

ItemOutput::ItemOutput() : std::ostream(&_buffer) {}

ItemOutput::~ItemOutput() { _buffer.Detach(); }

void ItemOutput::Unbuffer(std::ofstream& file) { file.rdbuf()->pubsetbuf(nullptr, 0); }

void ItemOutput::Attach(std::ofstream& file, std::string_view path) {
  clear();
  const std::streamoff at = file.tellp();
  _buffer.Attach(file, path, at > 0 ? static_cast<std::uint64_t>(at) : 0);
  if (file.fail()) setstate(std::ios::badbit);
}

void ItemOutput::AttachNew(std::ofstream& file, std::string_view path) {
  clear();
  _buffer.Attach(file, path, 0);
  if (file.fail()) setstate(std::ios::badbit);
}

bool ItemOutput::Detach() {
  const bool written = _buffer.Detach();
  if (!written) setstate(std::ios::badbit);
  return written;
}

std::uint64_t ItemOutput::Position() const { return _buffer.Position(); }

bool ItemOutput::EndItem() {
  const bool written = _buffer.EndItem();
  if (!written) setstate(std::ios::badbit);
  return written;
}

std::uint64_t ItemOutput::WholeEnd(std::uint64_t fileSize) const { return _buffer.WholeEnd(fileSize); }

}  // namespace Morwick::detail
