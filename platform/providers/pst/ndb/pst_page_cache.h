// The B-tree pages read last, checked once when read: lookups go through the file's own pages
// in a bounded amount of memory, whatever the size of the store.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/providers/pst/ndb/pst_bytes.h"
#include "platform/providers/pst/ndb/pst_page.h"
#include "platform/providers/pst/ndb/pst_shared_budget.h"
#include "platform/providers/pst/ndb/pst_slot_index.h"

namespace Morwick::platform::pst {

struct CachedPage {
  ByteVector bytes;
  BTreePage info;
  // Pages read along with another are checked when first asked for.
  bool checked = true;
};

// Not locked: its owner serialises the calls.
class PageCache {
 public:
  explicit PageCache(std::size_t capacity) : capacity_(capacity) {}
  // Before first use: the pages are split among the logons `logons` counts. A cache that
  // filled before others opened keeps its slots, and reuses them.
  void ShareWith(std::shared_ptr<const std::atomic<std::size_t>> logons) { capacity_.ShareWith(std::move(logons)); }
  // The page at `ib`, from `load` when it is not held. Valid until the next call; `load`
  // throwing leaves the cache as it was.
  template <class Load>
  const CachedPage& Get(std::uint64_t ib, Load&& load) {
    if (const CachedPage* held = Find(ib)) return *held;
    return Insert(ib, load());
  }
  // Null when the page is not held.
  CachedPage* Find(std::uint64_t ib);
  CachedPage& Insert(std::uint64_t ib, CachedPage page);
  // A slot for the page at `ib`, which must not be held, with the bytes of the page it held
  // before (or none): a caller that fills it in place reuses that buffer.
  CachedPage& Claim(std::uint64_t ib);

 private:
  struct Slot {
    std::uint64_t ib = 0;
    bool referenced = false;
    CachedPage page;
  };
  // Clock: a slot used since the hand last passed is spared once.
  std::size_t Victim();

  SharedBudget capacity_;
  std::vector<Slot> slots_;
  SlotIndex slotOf_;
  std::size_t hand_ = 0;
};

}  // namespace Morwick::platform::pst
