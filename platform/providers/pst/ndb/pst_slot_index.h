// The keys of a cache's slots, found without a node allocated for each key: the chains run
// through an array beside the slots, which grows with the number of slots and no further.
#pragma once

#include <cstdint>
#include <vector>

namespace Morwick::platform::pst {

class SlotIndex {
 public:
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // The slot that holds `key`, or kNone.
  std::uint32_t Find(std::uint64_t key) const;
  // `key` must not be held, and `slot` must hold no other key.
  void Insert(std::uint64_t key, std::uint32_t slot);
  // Nothing when `key` is not held.
  void Erase(std::uint64_t key);
  std::size_t Size() const { return count_; }

 private:
  struct Link {
    std::uint64_t key = 0;
    std::uint32_t next = kNone;
    bool live = false;
  };
  std::size_t Bucket(std::uint64_t key) const;
  void Rehash(std::size_t buckets);

  std::vector<std::uint32_t> heads_;
  std::vector<Link> links_;  // by slot
  std::size_t count_ = 0;
  int shift_ = 64;
};

}  // namespace Morwick::platform::pst
