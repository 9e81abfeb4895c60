#include "platform/providers/pst/ndb/pst_slot_index.h"

#include <algorithm>
#include <bit>

namespace Morwick::platform::pst {

std::size_t SlotIndex::Bucket(std::uint64_t key) const {
  // Fibonacci hashing: block ids and page offsets step by 4 or by the page size, and the top
  // bits of the product spread such steps over every bucket.
  return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::uint32_t SlotIndex::Find(std::uint64_t key) const {
  if (heads_.empty()) return kNone;
  for (std::uint32_t at = heads_[Bucket(key)]; at != kNone; at = links_[at].next)
    if (links_[at].key == key) return at;
  return kNone;
}

void SlotIndex::Insert(std::uint64_t key, std::uint32_t slot) {
  if (slot >= links_.size()) links_.resize(std::max<std::size_t>(slot + 1, links_.size() * 2));
  if (count_ + 1 > heads_.size()) Rehash(std::max<std::size_t>(16, heads_.size() * 2));
  Link& link = links_[slot];
  const std::size_t b = Bucket(key);
  link = {key, heads_[b], true};
  heads_[b] = slot;
  ++count_;
}

void SlotIndex::Erase(std::uint64_t key) {
  if (heads_.empty()) return;
  std::uint32_t* at = &heads_[Bucket(key)];
  while (*at != kNone && links_[*at].key != key) at = &links_[*at].next;
  if (*at == kNone) return;
  Link& link = links_[*at];
  *at = link.next;
  link = Link{};
  --count_;
}

void SlotIndex::Rehash(std::size_t buckets) {
  heads_.assign(buckets, kNone);
  shift_ = 64 - std::countr_zero(buckets);
  for (std::uint32_t slot = 0; slot < links_.size(); ++slot) {
    Link& link = links_[slot];
    if (!link.live) continue;
    const std::size_t b = Bucket(link.key);
    link.next = heads_[b];
    heads_[b] = slot;
  }
}

}  // namespace Morwick::platform::pst
