#include "platform/providers/pst/ndb/pst_shared_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace Morwick::platform::pst {
namespace {

// Classes by 512 bytes up to 8 KiB, the largest block of a store of 512-byte pages, then by
// 4 KiB up to 64 KiB, that of 4 KiB pages: a buffer is at most a step larger than its block,
// and the caches, which count a block's bytes, hold little more than they count.
constexpr std::size_t kSmallStep = 512;
constexpr std::size_t kSmallClasses = 16;
constexpr std::size_t kLargeStep = 4096;
constexpr std::size_t kClasses = kSmallClasses + 14;
constexpr std::uint32_t kUnpooled = kClasses;
constexpr std::size_t kLargestSmall = kSmallStep * kSmallClasses;
static_assert(kLargestSmall + (kClasses - kSmallClasses) * kLargeStep == 65536);
// What a thread keeps spare in all: enough for the blocks an eviction or two frees before the
// next read wants them, and little next to the caches themselves.
constexpr std::size_t kSpareBytes = 256 << 10;

std::uint32_t ClassOf(std::size_t size) {
  const std::size_t at = std::max<std::size_t>(size, 1) - 1;
  if (at < kLargestSmall) return static_cast<std::uint32_t>(at / kSmallStep);
  const std::size_t large = kSmallClasses + (at - kLargestSmall) / kLargeStep;
  return large < kClasses ? static_cast<std::uint32_t>(large) : kUnpooled;
}

std::size_t CapacityOf(std::uint32_t sizeClass, std::size_t size) {
  if (sizeClass == kUnpooled) return size;
  if (sizeClass < kSmallClasses) return (sizeClass + 1) * kSmallStep;
  return kLargestSmall + (sizeClass - kSmallClasses + 1) * kLargeStep;
}

// Set once this thread's free lists are gone: a block let go later in the thread's exit (by
// another thread-local or static object) goes straight back to the allocator.
thread_local bool freeListsGone = false;

}  // namespace

// Spare buffers of one thread, a list for each class, linked through their first bytes.
class BlockFreeLists {
 public:
  using Buffer = SharedBlock::Buffer;
  ~BlockFreeLists() {
    freeListsGone = true;
    for (Spare* head : heads_) {
      while (head != nullptr) {
        Spare* next = head->next;
        ::operator delete(static_cast<void*>(head));
        head = next;
      }
    }
  }
  static BlockFreeLists* ForThisThread() {
    if (freeListsGone) return nullptr;
    static thread_local BlockFreeLists lists;
    return &lists;
  }
  void* Take(std::uint32_t sizeClass) {
    Spare* spare = heads_[sizeClass];
    if (spare == nullptr) return nullptr;
    heads_[sizeClass] = spare->next;
    spareBytes_ -= CapacityOf(sizeClass, 0);
    return spare;
  }
  bool Keep(void* memory, std::uint32_t sizeClass) {
    const std::size_t capacity = CapacityOf(sizeClass, 0);
    if (spareBytes_ + capacity > kSpareBytes) return false;
    heads_[sizeClass] = new (memory) Spare{heads_[sizeClass]};
    spareBytes_ += capacity;
    return true;
  }

 private:
  struct Spare {
    Spare* next;
  };
  std::array<Spare*, kClasses> heads_{};
  std::size_t spareBytes_ = 0;
};

SharedBlock SharedBlock::Make(std::size_t size) {
  if (size > UINT32_MAX) throw CorruptData("block too large");
  const std::uint32_t sizeClass = ClassOf(size);
  void* memory = nullptr;
  if (sizeClass != kUnpooled)
    if (BlockFreeLists* lists = BlockFreeLists::ForThisThread()) memory = lists->Take(sizeClass);
  if (memory == nullptr) memory = ::operator new(kHeaderBytes + CapacityOf(sizeClass, size));
  auto* buffer = new (memory) Buffer;
  buffer->size = static_cast<std::uint32_t>(size);
  buffer->sizeClass = sizeClass;
  return SharedBlock(buffer);
}

SharedBlock SharedBlock::Copy(ByteSpan bytes) {
  SharedBlock block = Make(bytes.size());
  if (!bytes.empty()) std::memcpy(block.Bytes(), bytes.data(), bytes.size());
  return block;
}

void SharedBlock::Shrink(std::size_t size) {
  if (size > this->size()) throw CorruptData("block cut beyond its size");
  if (buffer_ != nullptr) buffer_->size = static_cast<std::uint32_t>(size);
}

void SharedBlock::Unref() noexcept {
  Buffer* buffer = std::exchange(buffer_, nullptr);
  // The last owner sees every write of the others before it lets the buffer go.
  if (buffer->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) Release(buffer);
}

void SharedBlock::Release(Buffer* buffer) noexcept {
  const std::uint32_t sizeClass = buffer->sizeClass;
  buffer->~Buffer();
  if (sizeClass != kUnpooled)
    if (BlockFreeLists* lists = BlockFreeLists::ForThisThread(); lists != nullptr && lists->Keep(buffer, sizeClass))
      return;
  ::operator delete(static_cast<void*>(buffer));
}

}  // namespace Morwick::platform::pst
