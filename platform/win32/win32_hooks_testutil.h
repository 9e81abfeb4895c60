// Scoped pins of the machine zone and the clock for tests, restored when the scope ends.
#pragma once

#include <optional>
#include <string>

#include "platform/win32/utc_time_testutil.h"
#include "platform/win32/win32_hooks.h"

namespace Morwick::platform::testing {

class ScopedMachineZone {
 public:
  explicit ScopedMachineZone(const std::string& ianaName) { SetMachineTimeZone(ianaName); }
  ~ScopedMachineZone() { SetMachineTimeZone(std::nullopt); }
  ScopedMachineZone(const ScopedMachineZone&) = delete;
  ScopedMachineZone& operator=(const ScopedMachineZone&) = delete;
};

class ScopedSystemTime {
 public:
  ScopedSystemTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    SetSystemTimeOverride(SystemTimeOf(year, month, day, hour, minute, second));
  }
  ~ScopedSystemTime() { SetSystemTimeOverride(std::nullopt); }
  ScopedSystemTime(const ScopedSystemTime&) = delete;
  ScopedSystemTime& operator=(const ScopedSystemTime&) = delete;
};

}  // namespace Morwick::platform::testing
