#include "export/folder_event_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <utility>

namespace Morwick::detail {
namespace {

constexpr std::size_t kEventOverhead = sizeof(FolderEventQueue::Event);
constexpr std::size_t kWakeBytes = std::size_t{64} << 10;
// Items counted into one kept event before the replay is woken for them, as kWakeBytes of text
// would wake it.
constexpr std::uint32_t kWakeItems = 1024;
// The file is written and read a large piece at a time: most records are a few bytes.
constexpr std::size_t kSpillBuffer = std::size_t{256} << 10;
// A record in the file: kind, count, value and text length, then the text.
constexpr std::size_t kRecordHead = sizeof(std::uint8_t) + sizeof(std::uint32_t) + sizeof(double) + sizeof(std::uint64_t);

std::size_t SizeOf(const FolderEventQueue::Event& event) { return kEventOverhead + event.text.size() * sizeof(char16_t); }

// Unnamed, so that nothing is left beside the output whatever ends the run; on the output's
// file system rather than a temporary one that may live in memory.
std::FILE* OpenUnnamedFile(const std::filesystem::path& directory) {
  std::FILE* file = nullptr;
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    file = ::fdopen(fd, "w+b");
    if (file == nullptr) ::close(fd);
  }
  if (file == nullptr) file = std::tmpfile();
  if (file != nullptr) std::setvbuf(file, nullptr, _IOFBF, kSpillBuffer);
  return file;
}

}  // namespace

FolderEventQueue::FolderEventQueue(std::filesystem::path spillDirectory, std::size_t memoryLimit)
    : _spillDirectory(std::move(spillDirectory)), _memoryLimit(memoryLimit) {}

FolderEventQueue::~FolderEventQueue() {
  if (_spill != nullptr) std::fclose(_spill);
}

bool FolderEventQueue::SpillLocked(const Kept& kept) {
  const auto kind = static_cast<std::uint8_t>(kept.event.kind);
  const std::uint64_t length = kept.event.text.size();
  char head[kRecordHead];
  char* at = head;
  for (const auto& [field, size] : {std::pair<const void*, std::size_t>{&kind, sizeof kind}, {&kept.times, sizeof kept.times},
                                    {&kept.event.value, sizeof kept.event.value}, {&length, sizeof length}}) {
    std::memcpy(at, field, size);
    at += size;
  }
  return std::fwrite(head, 1, sizeof head, _spill) == sizeof head &&
         std::fwrite(kept.event.text.data(), sizeof(char16_t), length, _spill) == length;
}

bool FolderEventQueue::ReadSpilled(Kept& kept) {
  char head[kRecordHead];
  if (std::fread(head, 1, sizeof head, _spill) != sizeof head) return false;
  std::uint8_t kind = 0;
  std::uint64_t length = 0;
  const char* at = head;
  for (const auto& [field, size] : {std::pair<void*, std::size_t>{&kind, sizeof kind}, {&kept.times, sizeof kept.times},
                                    {&kept.event.value, sizeof kept.event.value}, {&length, sizeof length}}) {
    std::memcpy(field, at, size);
    at += size;
  }
  kept.event.kind = static_cast<Kind>(kind);
  kept.event.text.resize(length);
  return std::fread(kept.event.text.data(), sizeof(char16_t), length, _spill) == length;
}

void FolderEventQueue::Hand(const Kept& kept, const std::function<void(const Event&)>& take) {
  for (std::uint32_t i = 0; i < kept.times; ++i) take(kept.event);
}

void FolderEventQueue::Push(Event event) {
  std::unique_lock lock(_mutex);
  if (_abandoned) return;
  if (event.kind == Kind::kItemWritten && !_events.empty() && _events.back().event.kind == Kind::kItemWritten &&
      _events.back().times < std::numeric_limits<std::uint32_t>::max()) {
    const std::uint32_t times = ++_events.back().times;
    if (_consumerWaiting && times % kWakeItems == 0) _changed.notify_all();
    return;
  }
  Kept kept{std::move(event)};
  const std::size_t size = SizeOf(kept.event);
  if (!_spilling && !_replaying && _bytes + size > _memoryLimit && _spill == nullptr) {
    _spill = OpenUnnamedFile(_spillDirectory);
    _spilling = _spill != nullptr;
    _spilled = _spilling;
    // The file holds everything from the first event on, so that it replays in order.
    while (_spilling && !_events.empty() && SpillLocked(_events.front())) {
      _bytes -= SizeOf(_events.front().event);
      _events.pop_front();
    }
    if (!_events.empty()) _spilling = false;
  }
  // While the file takes everything, memory holds no more than the run of items being counted,
  // which goes into the file once it ends.
  if (_spilling && kept.event.kind != Kind::kItemWritten) {
    while (!_events.empty() && SpillLocked(_events.front())) {
      _bytes -= SizeOf(_events.front().event);
      _events.pop_front();
    }
    // A file that takes no more leaves the rest to wait in memory for the replay.
    if (_events.empty() && SpillLocked(kept)) return;
    _spilling = false;
  }
  if (!Fits(size)) {
    _producerWaiting = true;
    _changed.notify_all();
    _changed.wait(lock, [this, size] { return _abandoned || Fits(size); });
    _producerWaiting = false;
    if (_abandoned) return;
  }
  _bytes += size;
  _events.push_back(std::move(kept));
  // A wake-up for every item would cost more than the item: the replay, which sleeps only when
  // it has taken everything, is woken for a batch.
  if (_consumerWaiting && _bytes >= kWakeBytes) _changed.notify_all();
}

bool FolderEventQueue::Fits(std::size_t size) const {
  return _bytes == 0 || _bytes + size <= _memoryLimit || (_replaying && _spill != nullptr);
}

void FolderEventQueue::Abandon() {
  std::lock_guard lock(_mutex);
  _abandoned = true;
  _changed.notify_all();
}

void FolderEventQueue::Finish() {
  std::lock_guard lock(_mutex);
  _finished = true;
  _changed.notify_all();
}

bool FolderEventQueue::Spilled() const {
  std::lock_guard lock(_mutex);
  return _spilled;
}

void FolderEventQueue::Replay(const std::function<void(const Event&)>& take) {
  std::unique_lock lock(_mutex);
  _replaying = true;
  _changed.notify_all();
  // Without a file, each event as it comes; with one, once the folder is done, the file and
  // then what a full file left in memory.
  for (;;) {
    const auto ready = [this] { return (!_events.empty() && _spill == nullptr) || _finished; };
    if (!ready()) {
      _consumerWaiting = true;
      _changed.wait(lock, ready);
      _consumerWaiting = false;
    }
    if (_events.empty() || _spill != nullptr) break;
    std::deque<Kept> taken;
    taken.swap(_events);
    _bytes = 0;
    if (_producerWaiting) _changed.notify_all();
    lock.unlock();
    for (const Kept& kept : taken) Hand(kept, take);
    lock.lock();
  }
  if (_spill == nullptr) return;
  lock.unlock();
  std::fflush(_spill);
  std::rewind(_spill);
  Kept kept;
  while (ReadSpilled(kept)) Hand(kept, take);
  for (const Kept& later : _events) Hand(later, take);
  // The file of a big folder may hold as much as its mails: its room goes back at once.
  std::fclose(_spill);
  _spill = nullptr;
  _events.clear();
}

}  // namespace Morwick::detail
