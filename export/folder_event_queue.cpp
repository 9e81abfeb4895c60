#include "export/folder_event_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace Morwick::detail {
namespace {

constexpr std::size_t kEventOverhead = sizeof(FolderEventQueue::Event);
constexpr std::size_t kWakeBytes = std::size_t{64} << 10;

std::size_t SizeOf(const FolderEventQueue::Event& event) { return kEventOverhead + event.text.size() * sizeof(char16_t); }

// Unnamed, so that nothing is left beside the output whatever ends the run; on the output's
// file system rather than a temporary one that may live in memory.
std::FILE* OpenUnnamedFile(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) {
    if (std::FILE* file = ::fdopen(fd, "w+b")) return file;
    ::close(fd);
  }
  return std::tmpfile();
}

}  // namespace

FolderEventQueue::FolderEventQueue(std::filesystem::path spillDirectory, std::size_t memoryLimit)
    : _spillDirectory(std::move(spillDirectory)), _memoryLimit(memoryLimit) {}

FolderEventQueue::~FolderEventQueue() {
  if (_spill != nullptr) std::fclose(_spill);
}

bool FolderEventQueue::SpillLocked(const Event& event) {
  const auto kind = static_cast<std::uint8_t>(event.kind);
  const std::uint64_t length = event.text.size();
  return std::fwrite(&kind, sizeof kind, 1, _spill) == 1 && std::fwrite(&event.value, sizeof event.value, 1, _spill) == 1 &&
         std::fwrite(&length, sizeof length, 1, _spill) == 1 &&
         std::fwrite(event.text.data(), sizeof(char16_t), length, _spill) == length;
}

bool FolderEventQueue::ReadSpilled(Event& event) {
  std::uint8_t kind = 0;
  std::uint64_t length = 0;
  if (std::fread(&kind, sizeof kind, 1, _spill) != 1 || std::fread(&event.value, sizeof event.value, 1, _spill) != 1 ||
      std::fread(&length, sizeof length, 1, _spill) != 1)
    return false;
  event.kind = static_cast<Kind>(kind);
  event.text.resize(length);
  return std::fread(event.text.data(), sizeof(char16_t), length, _spill) == length;
}

void FolderEventQueue::Push(Event event) {
  std::unique_lock lock(_mutex);
  if (_abandoned) return;
  const std::size_t size = SizeOf(event);
  if (!_spilling && !_replaying && _bytes + size > _memoryLimit && _spill == nullptr) {
    _spill = OpenUnnamedFile(_spillDirectory);
    _spilling = _spill != nullptr;
    _spilled = _spilling;
    // The file holds everything from the first event on, so that it replays in order.
    while (_spilling && !_events.empty() && SpillLocked(_events.front())) {
      _bytes -= SizeOf(_events.front());
      _events.pop_front();
    }
    if (!_events.empty()) _spilling = false;
  }
  if (_spilling) {
    // A file that takes no more leaves the rest to wait in memory for the replay.
    if (SpillLocked(event)) return;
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
  _events.push_back(std::move(event));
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
    std::deque<Event> taken;
    taken.swap(_events);
    _bytes = 0;
    if (_producerWaiting) _changed.notify_all();
    lock.unlock();
    for (const Event& event : taken) take(event);
    lock.lock();
  }
  if (_spill == nullptr) return;
  lock.unlock();
  std::fflush(_spill);
  std::rewind(_spill);
  Event event;
  while (ReadSpilled(event)) take(event);
  for (const Event& later : _events) take(later);
  // The file of a big folder may hold as much as its mails: its room goes back at once.
  std::fclose(_spill);
  _spill = nullptr;
  _events.clear();
}

}  // namespace Morwick::detail
