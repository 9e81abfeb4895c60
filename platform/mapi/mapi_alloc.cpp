// The MAPI allocator. Every block carries a header in front of it; a head block (from
// MAPIAllocateBuffer) keeps a list of the blocks tied to it by MAPIAllocateMore, and freeing the
// head frees the whole chain. Callers build row sets and property arrays this way and free them
// with one call, so a lost "more" block would be a leak and a freed one a use after free.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/mapi/mapi_calls.h"

namespace {

constexpr std::uint32_t kHeadMagic = 0x4D415049;  // "MAPI"
constexpr std::uint32_t kMoreMagic = 0x4D4F5245;  // "MORE"
constexpr std::uint32_t kFreedMagic = 0xDEADF4EE;
constexpr std::size_t kAlignment = 16;

struct alignas(kAlignment) BlockHeader {
  std::uint32_t magic;
  std::uint32_t size;
  BlockHeader* head;                    // the chain's head; itself for a head block
  std::atomic<BlockHeader*> firstMore;  // head only: most recent "more" block
  BlockHeader* nextMore;                // "more" blocks: the one allocated before
};
static_assert(sizeof(BlockHeader) % kAlignment == 0, "blocks must stay 16-byte aligned");

// From malloc, whose blocks are aligned for every fundamental type: the aligned operator new
// goes through memalign, which costs a row set's every block half as much again.
static_assert(alignof(std::max_align_t) >= kAlignment, "malloc's blocks must be 16-byte aligned");

BlockHeader* NewBlock(ULONG cbSize, std::uint32_t magic) {
  void* raw = std::malloc(sizeof(BlockHeader) + std::size_t{cbSize});
  if (raw == nullptr) return nullptr;
  auto* header = new (raw) BlockHeader{magic, cbSize, nullptr, {nullptr}, nullptr};
  header->head = header;
  return header;
}

void DeleteBlock(BlockHeader* header) {
  header->magic = kFreedMagic;
  header->~BlockHeader();
  std::free(header);
}

void* Payload(BlockHeader* header) { return header + 1; }

BlockHeader* HeaderOf(void* payload) { return static_cast<BlockHeader*>(payload) - 1; }

}  // namespace

SCODE MAPIAllocateBuffer(ULONG cbSize, LPVOID* lppBuffer) {
  if (lppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  BlockHeader* header = NewBlock(cbSize, kHeadMagic);
  if (header == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  *lppBuffer = Payload(header);
  return S_OK;
}

SCODE MAPIAllocateMore(ULONG cbSize, LPVOID lpObject, LPVOID* lppBuffer) {
  if (lppBuffer == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppBuffer = nullptr;
  if (lpObject == nullptr) return MAPI_E_INVALID_PARAMETER;
  BlockHeader* parent = HeaderOf(lpObject);
  if (parent->magic != kHeadMagic && parent->magic != kMoreMagic) return MAPI_E_INVALID_PARAMETER;
  // A block allocated "more" on a "more" block still belongs to the one head, so that the
  // caller may pass any block of the chain as the parent.
  BlockHeader* head = parent->head;
  BlockHeader* block = NewBlock(cbSize, kMoreMagic);
  if (block == nullptr) return MAPI_E_NOT_ENOUGH_MEMORY;
  block->head = head;
  BlockHeader* first = head->firstMore.load(std::memory_order_relaxed);
  do {
    block->nextMore = first;
  } while (!head->firstMore.compare_exchange_weak(first, block, std::memory_order_release,
                                                  std::memory_order_relaxed));
  *lppBuffer = Payload(block);
  return S_OK;
}

ULONG MAPIFreeBuffer(LPVOID lpBuffer) {
  if (lpBuffer == nullptr) return S_OK;
  BlockHeader* header = HeaderOf(lpBuffer);
  // A "more" block lives as long as its head; freeing it alone would free it twice later.
  if (header->magic != kHeadMagic) return S_OK;
  BlockHeader* more = header->firstMore.exchange(nullptr, std::memory_order_acquire);
  while (more != nullptr) {
    BlockHeader* next = more->nextMore;
    DeleteBlock(more);
    more = next;
  }
  DeleteBlock(header);
  return S_OK;
}

void FreeProws(LPSRowSet lpRows) {
  if (lpRows == nullptr) return;
  for (ULONG i = 0; i < lpRows->cRows; ++i) MAPIFreeBuffer(lpRows->aRow[i].lpProps);
  MAPIFreeBuffer(lpRows);
}
