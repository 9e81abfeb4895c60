// What a table's row source works out once for a batch of rows that all ask the same columns:
// a set of indexes into the source's own columns, which only the source reads.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace Morwick::platform {

class ColumnPlan {
 public:
  static constexpr std::size_t kMaxColumns = 256;

  // Indexes from kMaxColumns on are not kept: a source with more columns plans none.
  void Add(std::size_t index) {
    if (index < kMaxColumns) bits_[index / 64] |= std::uint64_t{1} << (index % 64);
  }
  std::size_t Count() const {
    std::size_t count = 0;
    for (std::uint64_t word : bits_) count += static_cast<std::size_t>(std::popcount(word));
    return count;
  }
  // `visit(index)` for each index in the set, rising.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (std::size_t word = 0; word < bits_.size(); ++word)
      for (std::uint64_t w = bits_[word]; w != 0; w &= w - 1)
        visit(word * 64 + static_cast<std::size_t>(std::countr_zero(w)));
  }

 private:
  std::array<std::uint64_t, kMaxColumns / 64> bits_{};
};

}  // namespace Morwick::platform
