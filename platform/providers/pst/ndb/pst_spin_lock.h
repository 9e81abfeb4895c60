// A lock for the block caches' few dozen instructions of bookkeeping. Each thread of an export
// reads its own store, so the lock is almost never contended, and there a mutex's lock and
// unlock cost more than the work they guard: taking this one is a single exchange, and letting
// go a store. A store read by several threads at once still gets one thread in at a time; a
// thread that finds it taken gives up its turn rather than spinning on, since the holder may
// have been preempted.
#pragma once

#include <atomic>
#include <thread>

namespace Morwick::platform::pst {

class SpinLock {
 public:
  void lock() noexcept {
    while (taken_.exchange(true, std::memory_order_acquire)) {
      while (taken_.load(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  void unlock() noexcept { taken_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> taken_{false};
};

}  // namespace Morwick::platform::pst
