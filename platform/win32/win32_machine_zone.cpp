// The machine zone: a pinned IANA zone (tests, hosts) or the process's own zone, turned into
// the record of a year and cached, since callers read it once per batch of items.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/win32/civil_calendar.h"
#include "platform/win32/machine_zone.h"
#include "platform/win32/system_clock.h"
#include "platform/win32/win32_hooks.h"
#include "platform/win32/win32_time.h"
#include "platform/win32/zone_derivation.h"
#include "platform/win32/zone_rules.h"

namespace Morwick::platform {
namespace {

constexpr std::size_t kCacheLimit = 512;

std::mutex gZoneMutex;
std::optional<std::string> gPinnedZone;
std::map<std::pair<std::string, int>, TIME_ZONE_INFORMATION> gRecords;

bool IsSupportedYear(int year) { return year >= 1601 && year <= civil::kMaxYear; }

// Cache key of the zone now in force: the pinned name, or the process's TZ as it reads now.
std::string CurrentZoneKey() {
  if (gPinnedZone) return "iana:" + *gPinnedZone;
  const char* tz = std::getenv("TZ");
  return tz != nullptr ? std::string("tz:") + tz : std::string("system");
}

std::unique_ptr<zone::ZoneSource> CurrentZoneSource() {
  if (gPinnedZone) return zone::MakeIcuZoneSource(*gPinnedZone);
  return zone::MakeProcessZoneSource(zone::ProcessZoneIanaName());
}

// Caller holds gZoneMutex.
std::optional<TIME_ZONE_INFORMATION> CachedRecord(const std::string& key, int year,
                                                  const std::function<std::unique_ptr<zone::ZoneSource>()>& make) {
  const auto found = gRecords.find({key, year});
  if (found != gRecords.end()) return found->second;
  const auto source = make();
  if (!source) return std::nullopt;
  if (gRecords.size() >= kCacheLimit) gRecords.clear();
  const TIME_ZONE_INFORMATION tzi = zone::DeriveZoneRecord(*source, year);
  gRecords.emplace(std::make_pair(key, year), tzi);
  return tzi;
}

int YearOfTicks(std::int64_t ticks) { return civil::SystemTimeFromTicks(ticks).wYear; }

}  // namespace

void SetMachineTimeZone(std::optional<std::string> ianaName) {
  // An unknown name would silently give UTC everywhere; refuse it where the mistake is made.
  if (ianaName && !zone::MakeIcuZoneSource(*ianaName))
    throw std::invalid_argument("SetMachineTimeZone: unknown time zone " + *ianaName);
  std::lock_guard lock(gZoneMutex);
  gPinnedZone = std::move(ianaName);
}

bool TimeZoneInformationFor(const std::string& ianaName, int year, TIME_ZONE_INFORMATION& out) {
  if (!IsSupportedYear(year)) return false;
  std::lock_guard lock(gZoneMutex);
  const auto tzi = CachedRecord("iana:" + ianaName, year, [&] { return zone::MakeIcuZoneSource(ianaName); });
  if (!tzi) return false;
  out = *tzi;
  return true;
}

TIME_ZONE_INFORMATION MachineZoneForYear(int year) {
  year = std::clamp(year, 1601, civil::kMaxYear);
  std::lock_guard lock(gZoneMutex);
  const auto tzi = CachedRecord(CurrentZoneKey(), year, CurrentZoneSource);
  return tzi ? *tzi : TIME_ZONE_INFORMATION{};
}

}  // namespace Morwick::platform

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation) {
  namespace tp = Morwick::platform;
  if (lpTimeZoneInformation == nullptr) return TIME_ZONE_ID_INVALID;
  const std::int64_t now = tp::CurrentUtcTicks();
  // The record is the one of the local year, which differs from the UTC year for a few hours.
  TIME_ZONE_INFORMATION tzi = tp::MachineZoneForYear(tp::YearOfTicks(now));
  const int localYear = tp::YearOfTicks(now - tzi.Bias * tp::civil::kTicksPerMinute);
  if (localYear != tp::YearOfTicks(now)) tzi = tp::MachineZoneForYear(localYear);
  *lpTimeZoneInformation = tzi;
  if (!tp::zone::HasDaylightPeriod(tzi)) return TIME_ZONE_ID_UNKNOWN;
  return tp::zone::IsDaylightAtUtc(tzi, now).value_or(false) ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}
