// A short list kept inside its owner: a node's data blocks and subnodes are one or a few
// entries almost always, and a vector of them would cost an allocation for each node read.
// Longer lists move to the heap whole.
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

namespace Morwick::platform::pst {

template <class T, std::size_t kInline>
class InlineVector {
  // Entries are copied between the inline array and the heap with plain assignment.
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  InlineVector() = default;
  InlineVector(const InlineVector&) = default;
  InlineVector& operator=(const InlineVector&) = default;
  // The source is left empty: its size would otherwise outlive the heap entries taken from it.
  InlineVector(InlineVector&& other) noexcept
      : size_(std::exchange(other.size_, 0)), inline_(other.inline_), heap_(std::move(other.heap_)) {
    other.heap_.clear();
  }
  InlineVector& operator=(InlineVector&& other) noexcept {
    size_ = std::exchange(other.size_, 0);
    inline_ = other.inline_;
    heap_ = std::move(other.heap_);
    other.heap_.clear();
    return *this;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return OnHeap() ? heap_.data() : inline_.data(); }
  const T* data() const { return OnHeap() ? heap_.data() : inline_.data(); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(const T& value) {
    if (!OnHeap() && size_ < kInline) {
      inline_[size_++] = value;
      return;
    }
    if (!OnHeap()) heap_.assign(inline_.begin(), inline_.begin() + size_);
    heap_.push_back(value);
    ++size_;
  }
  void clear() {
    size_ = 0;
    heap_.clear();
  }

 private:
  bool OnHeap() const { return !heap_.empty(); }

  std::size_t size_ = 0;
  std::array<T, kInline> inline_{};
  std::vector<T> heap_;
};

}  // namespace Morwick::platform::pst
