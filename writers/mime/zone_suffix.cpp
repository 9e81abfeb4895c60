#include "writers/mime/zone_suffix.h"

#include <cstdint>

#include "platform/win32/win32_time.h"

namespace Morwick::mime_detail {
namespace {

constexpr std::int64_t kTicksPerMinute = 600000000;

std::int64_t Ticks(const FILETIME& time) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Minutes that local time is ahead of UTC, with the local time as a FILETIME and as calendar
// fields; 0, `time` itself and its UTC fields when the zone cannot convert the instant. False
// (offset 0, `time` itself) when the instant has no calendar fields at all.
bool OffsetMinutes(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, FILETIME& localTime, SYSTEMTIME& fields,
                   std::int64_t& offset) {
  SYSTEMTIME local{};
  localTime = time;
  offset = 0;
  if (!FileTimeToSystemTime(&time, &fields)) return false;
  if (!SystemTimeToTzSpecificLocalTime(&zone, &fields, &local) || !SystemTimeToFileTime(&local, &localTime)) {
    localTime = time;
    return true;
  }
  fields = local;
  // Milliseconds are kept by both conversions, so the difference is whole minutes.
  offset = (Ticks(localTime) - Ticks(time)) / kTicksPerMinute;
  return true;
}

std::string SuffixText(std::int64_t offset) {
  const std::int64_t size = offset < 0 ? -offset : offset;
  const auto hours = static_cast<char>(size / 60 % 100);
  const auto minutes = static_cast<char>(size % 60);
  // Put together by hand: it is made for every message.
  return {offset > 0 ? '+' : '-', static_cast<char>('0' + hours / 10), static_cast<char>('0' + hours % 10),
          static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10)};
}

}  // namespace

std::string ZoneSuffix(const FILETIME& time, const TIME_ZONE_INFORMATION& zone) {
  FILETIME local{};
  return ZoneSuffix(time, zone, local);
}

std::string ZoneSuffix(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, FILETIME& local) {
  SYSTEMTIME fields{};
  std::int64_t offset = 0;
  OffsetMinutes(time, zone, local, fields, offset);
  return SuffixText(offset);
}

bool LocalDate(const FILETIME& time, const TIME_ZONE_INFORMATION& zone, SYSTEMTIME& fields, std::string& suffix) {
  FILETIME local{};
  std::int64_t offset = 0;
  if (!OffsetMinutes(time, zone, local, fields, offset)) return false;
  suffix = SuffixText(offset);
  return true;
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
