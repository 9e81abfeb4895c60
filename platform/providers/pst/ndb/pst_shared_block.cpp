#include "platform/providers/pst/ndb/pst_shared_block.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

namespace Morwick::platform::pst {
namespace {

// Classes of 512 bytes to 64 KiB, by powers of two: the blocks of a store of 512-byte pages
// fit 8 KiB, those of 4 KiB pages 64 KiB.
constexpr std::size_t kSmallestClass = 512;
constexpr std::size_t kClasses = 8;
constexpr std::uint32_t kUnpooled = kClasses;
// What a thread keeps spare of each class: enough for the blocks an eviction or two frees
// before the next read wants them, and little next to the caches themselves.
constexpr std::size_t kSpareBytesPerClass = 128 << 10;
constexpr std::size_t kMinSparePerClass = 4;

std::uint32_t ClassOf(std::size_t size) {
  const std::size_t rounded = std::bit_ceil(std::max(size, kSmallestClass));
  const auto index = static_cast<std::uint32_t>(std::countr_zero(rounded) - std::countr_zero(kSmallestClass));
  return index < kClasses ? index : kUnpooled;
}

std::size_t CapacityOf(std::uint32_t sizeClass, std::size_t size) {
  return sizeClass == kUnpooled ? size : kSmallestClass << sizeClass;
}

std::size_t SpareLimit(std::uint32_t sizeClass) {
  return std::max(kMinSparePerClass, kSpareBytesPerClass / CapacityOf(sizeClass, 0));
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
    --counts_[sizeClass];
    return spare;
  }
  bool Keep(void* memory, std::uint32_t sizeClass) {
    if (counts_[sizeClass] >= SpareLimit(sizeClass)) return false;
    heads_[sizeClass] = new (memory) Spare{heads_[sizeClass]};
    ++counts_[sizeClass];
    return true;
  }

 private:
  struct Spare {
    Spare* next;
  };
  std::array<Spare*, kClasses> heads_{};
  std::array<std::size_t, kClasses> counts_{};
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
