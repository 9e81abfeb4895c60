// A budget of one logon's cache, split evenly among the logons open at once on the same
// unchanged file: a run that opens the store for each of eight threads keeps about what one
// logon would in all, and a logon alone keeps the whole. The share is taken anew each time it
// is asked for, so that it grows back as the other logons close.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

namespace Morwick::platform::pst {

class SharedBudget {
 public:
  explicit SharedBudget(std::size_t whole) : whole_(whole) {}
  // Before the cache is first used: `logons` counts the logons open on the file.
  void ShareWith(std::shared_ptr<const std::atomic<std::size_t>> logons) { logons_ = std::move(logons); }
  // Never zero: a cache holds at least what it was just handed.
  std::size_t Get() const {
    const std::size_t sharers = logons_ ? std::max<std::size_t>(1, logons_->load(std::memory_order_relaxed)) : 1;
    return std::max<std::size_t>(1, whole_ / sharers);
  }

 private:
  std::size_t whole_;
  std::shared_ptr<const std::atomic<std::size_t>> logons_;
};

}  // namespace Morwick::platform::pst
