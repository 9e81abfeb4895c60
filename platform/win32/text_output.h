// The output side of a code-page conversion: the caller's buffer, or only a count when the
// caller asks for the size it needs (a buffer size of 0).
#pragma once

#include <cstddef>
#include <cstring>

namespace Morwick::platform::text {

enum class Outcome { kOk, kOverflow, kInvalidInput, kUnsupported };

template <class Unit>
class BoundedOutput {
 public:
  BoundedOutput(Unit* dest, std::size_t capacity) : dest_(dest), capacity_(capacity) {}

  bool Put(Unit u) {
    if (dest_ != nullptr) {
      if (size_ == capacity_) return false;
      dest_[size_] = u;
    }
    ++size_;
    return true;
  }

  bool Append(const Unit* units, std::size_t n) {
    if (dest_ != nullptr) {
      if (n > capacity_ - size_) return false;
      std::memcpy(dest_ + size_, units, n * sizeof(Unit));
    }
    size_ += n;
    return true;
  }

  // Units of another width whose values fit (ASCII runs), copied one by one.
  template <class Source>
  bool AppendEach(const Source* units, std::size_t n) {
    if (dest_ != nullptr) {
      if (n > capacity_ - size_) return false;
      Unit* out = dest_ + size_;
      for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Unit>(units[i]);
    }
    size_ += n;
    return true;
  }

  std::size_t size() const { return size_; }

 private:
  Unit* dest_;
  std::size_t capacity_;
  std::size_t size_ = 0;
};

using ByteOutput = BoundedOutput<char>;
using UnitOutput = BoundedOutput<char16_t>;

}  // namespace Morwick::platform::text
