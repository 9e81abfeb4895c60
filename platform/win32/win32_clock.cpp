#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/win32/civil_calendar.h"
#include "platform/win32/system_clock.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_time.h"

namespace Morwick::platform {
namespace {

std::mutex gOverrideMutex;
std::optional<std::int64_t> gOverrideTicks;

std::int64_t RealUtcTicks() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(sinceEpoch);
  return ticks.count() + civil::kSecondsFrom1601To1970 * civil::kTicksPerSecond;
}

}  // namespace

void SetSystemTimeOverride(std::optional<SYSTEMTIME> now) {
  std::optional<std::int64_t> ticks;
  // A pinned time that is no valid date would make every later clock read meaningless, so it
  // is refused loudly rather than clamped.
  if (now && civil::IsValidSystemTime(*now)) ticks = civil::TicksFromSystemTime(*now);
  else if (now) throw std::invalid_argument("SetSystemTimeOverride: not a valid SYSTEMTIME");
  std::lock_guard lock(gOverrideMutex);
  gOverrideTicks = ticks;
}

std::int64_t CurrentUtcTicks() {
  {
    std::lock_guard lock(gOverrideMutex);
    if (gOverrideTicks) return *gOverrideTicks;
  }
  return RealUtcTicks();
}

}  // namespace Morwick::platform

void GetSystemTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime == nullptr) return;
  *lpSystemTime = Morwick::platform::civil::SystemTimeFromTicks(Morwick::platform::CurrentUtcTicks());
}
