// UTC <-> a zone's wall clock by the Win32 rule.
#include "platform/win32/civil_calendar.h"
#include "platform/win32/machine_zone.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_time.h"
#include "platform/win32/zone_rules.h"

namespace civil = Morwick::platform::civil;
namespace zone = Morwick::platform::zone;

namespace {

// Without a zone the machine zone applies, with the rules of the year in question, so that old
// items are shown with the rules that held when they were made.
TIME_ZONE_INFORMATION ZoneOrMachine(const TIME_ZONE_INFORMATION* tzi, const SYSTEMTIME& when) {
  return tzi != nullptr ? *tzi : Morwick::platform::MachineZoneForYear(when.wYear);
}

bool StoreResult(std::int64_t ticks, LPSYSTEMTIME out) {
  // Worked out once: every date of every item passes here.
  static const std::int64_t limit = civil::TicksFromFields(civil::kMaxYear + 1, 1, 1, 0, 0, 0, 0);
  if (ticks < 0 || ticks >= limit) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *out = civil::SystemTimeFromTicks(ticks);
  return true;
}

bool CheckArguments(const SYSTEMTIME* in, const SYSTEMTIME* out) {
  if (in == nullptr || out == nullptr || !civil::IsValidSystemTime(*in)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime) {
  if (!CheckArguments(lpUniversalTime, lpLocalTime)) return FALSE;
  const TIME_ZONE_INFORMATION tzi = ZoneOrMachine(lpTimeZoneInformation, *lpUniversalTime);
  const std::int64_t utc = civil::TicksFromSystemTime(*lpUniversalTime);
  const auto daylight = zone::IsDaylightAtUtc(tzi, utc);
  if (!daylight) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StoreResult(utc - zone::BiasMinutes(tzi, *daylight) * civil::kTicksPerMinute, lpLocalTime);
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpLocalTime, LPSYSTEMTIME lpUniversalTime) {
  if (!CheckArguments(lpLocalTime, lpUniversalTime)) return FALSE;
  const TIME_ZONE_INFORMATION tzi = ZoneOrMachine(lpTimeZoneInformation, *lpLocalTime);
  const std::int64_t local = civil::TicksFromSystemTime(*lpLocalTime);
  const auto daylight = zone::IsDaylightAtLocal(tzi, local);
  if (!daylight) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StoreResult(local + zone::BiasMinutes(tzi, *daylight) * civil::kTicksPerMinute, lpUniversalTime);
}
