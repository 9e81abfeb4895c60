#include "writers/mime/zone_suffix.h"

#include <cstdint>

#include "platform/win32/win32_time.h"

namespace Morwick::mime_detail {
namespace {

constexpr std::int64_t kTicksPerMinute = 600000000;

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Minutes that local time is ahead of UTC, with the local time; 0 and `time` itself when the
// zone cannot convert the instant.
std::int64_t OffsetMinutes(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, FILETIME& localTime) {
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  localTime = time;
  if (!FileTimeToSystemTime(&time, &utc) || !SystemTimeToTzSpecificLocalTime(&zone, &utc, &local) ||
      !SystemTimeToFileTime(&local, &localTime)) {
    localTime = time;
    return 0;
  }
  // Milliseconds are kept by both conversions, so the difference is whole minutes.
  return (Ticks(localTime) - Ticks(time)) / kTicksPerMinute;
}

}  // namespace

std::string ZoneSuffix(const FILETIME& time, const TIME_ZONE_INFORMATION& zone) {
  FILETIME local{};
  return ZoneSuffix(time, zone, local);
}

std::string ZoneSuffix(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, FILETIME& local) {
  const std::int64_t offset = OffsetMinutes(time, zone, local);
  const std::int64_t size = offset < 0 ? -offset : offset;
  const auto hours = static_cast<char>(size / 60 % 100);
  const auto minutes = static_cast<char>(size % 60);
  // Put together by hand: it is made for every message.
  return {offset > 0 ? '+' : '-', static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10),
          static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
}

}  // namespace Morwick::mime_detail

namespace Morwick::mime_detail {

FILETIME CurrentFileTime() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  FILETIME time{};
  SystemTimeToFileTime(&now, &time);
  return time;
}

}  // namespace Morwick::mime_detail
