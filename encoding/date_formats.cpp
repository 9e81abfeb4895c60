#include "encoding/date_formats.h"

#include <cstdio>
#include <iterator>

#include "platform/win32/win32_time.h"

namespace Morwick {
namespace {

constexpr const char* kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
static_assert(std::size(kDayNames) == 7);
static_assert(std::size(kMonthNames) == 12);

// Calendar fields of a FILETIME, local in the zone when one is given and converts.
bool CalendarFields(const FILETIME& time, const TIME_ZONE_INFORMATION* zone, SYSTEMTIME& fields) {
  if (!FileTimeToSystemTime(&time, &fields)) return false;
  if (zone != nullptr) {
    SYSTEMTIME local{};
    if (SystemTimeToTzSpecificLocalTime(zone, &fields, &local)) fields = local;
  }
  return fields.wMonth >= 1 && fields.wMonth <= 12 && fields.wDayOfWeek <= 6;
}

// Runs `format` on the fields of the time, or leaves the empty text for a time that has none.
template <class Format>
bool FormatTime(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone, Format&& format) {
  if (time == nullptr || out == nullptr || size == 0) return false;
  SYSTEMTIME fields{};
  if (!CalendarFields(*time, zone, fields)) {
    out[0] = '\0';
    return false;
  }
  format(fields);
  return true;
}

}  // namespace

void FileTimeToStringRFC822(const FILETIME* time, const char* zoneText, char* out, std::size_t size,
                            const TIME_ZONE_INFORMATION* zone) {
  FormatTime(time, out, size, zone, [&](const SYSTEMTIME& t) {
    std::snprintf(out, size, "%s, %02d %s %04d %02d:%02d:%02d %s", kDayNames[t.wDayOfWeek], t.wDay,
                  kMonthNames[t.wMonth - 1], t.wYear, t.wHour, t.wMinute, t.wSecond, zoneText ? zoneText : "");
  });
}

void FileTimeToStringMBOX(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone) {
  FormatTime(time, out, size, zone, [&](const SYSTEMTIME& t) {
    std::snprintf(out, size, "%s %s %02d %02d:%02d:%02d %04d", kDayNames[t.wDayOfWeek], kMonthNames[t.wMonth - 1],
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wYear);
  });
}

bool FileTimeToStringICAL(const FILETIME* time, char* out, std::size_t size, const TIME_ZONE_INFORMATION* zone,
                          bool dateOnly) {
  const bool written = FormatTime(time, out, size, zone, [&](const SYSTEMTIME& t) {
    if (dateOnly)
      std::snprintf(out, size, "%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
    else
      std::snprintf(out, size, zone ? "%04d%02d%02dT%02d%02d%02d" : "%04d%02d%02dT%02d%02d%02dZ", t.wYear, t.wMonth,
                    t.wDay, t.wHour, t.wMinute, t.wSecond);
  });
  return written && dateOnly;
}

void MinutesToStringICAL(std::uint32_t minutes, char* out, std::size_t size) {
  constexpr std::uint64_t kIntervalsPerMinute = 600'000'000;
  const std::uint64_t intervals = minutes * kIntervalsPerMinute;
  const FILETIME time{static_cast<DWORD>(intervals), static_cast<DWORD>(intervals >> 32)};
  FileTimeToStringICAL(&time, out, size, nullptr, false);
}

void FileTimeToStringVCARD(const FILETIME* time, char* out, std::size_t size) {
  FormatTime(time, out, size, nullptr, [&](const SYSTEMTIME& t) {
    std::snprintf(out, size, "%04d-%02d-%02d", t.wYear, t.wMonth, t.wDay);
  });
}

void FileTimeToDayVCARD(const FILETIME* time, const TIME_ZONE_INFORMATION* zone, char* out, std::size_t size) {
  if (time == nullptr || out == nullptr || size == 0) return;
  out[0] = '\0';
  SYSTEMTIME local{};
  FILETIME localTime{};
  if (!CalendarFields(*time, zone, local) || !SystemTimeToFileTime(&local, &localTime)) return;
  constexpr std::uint64_t kHalfDay = 12ULL * 3600 * 10'000'000;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(localTime.dwHighDateTime) << 32 | localTime.dwLowDateTime);
  if (ticks > UINT64_MAX - kHalfDay) return;
  const std::uint64_t nearest = ticks + kHalfDay;
  const FILETIME day{static_cast<DWORD>(nearest), static_cast<DWORD>(nearest >> 32)};
  FileTimeToStringVCARD(&day, out, size);
}

void FileTimeToStringVCARDW(const FILETIME* time, char16_t* out, std::size_t size) {
  if (out == nullptr || size == 0) return;
  char narrow[32];
  if (time == nullptr) return;
  FileTimeToStringVCARD(time, narrow, sizeof narrow);
  std::size_t i = 0;
  for (; narrow[i] != '\0' && i + 1 < size; ++i) out[i] = static_cast<char16_t>(narrow[i]);
  out[i] = u'\0';
}

}  // namespace Morwick
