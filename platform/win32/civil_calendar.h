// Proleptic Gregorian calendar arithmetic shared by the time functions. Instants are counted in
// 100-nanosecond ticks since 1601-01-01 00:00, the FILETIME origin, whether they are UTC or a
// zone's wall clock.
#pragma once

#include <cstdint>

#include "platform/win32/win32_types.h"

namespace Morwick::platform::civil {

inline constexpr std::int64_t kTicksPerMillisecond = 10'000;
inline constexpr std::int64_t kTicksPerSecond = 10'000'000;
inline constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
inline constexpr std::int64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Seconds from 1601-01-01 to the Unix epoch 1970-01-01.
inline constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
// The largest year a SYSTEMTIME may carry for FILETIME conversion (as on Windows).
inline constexpr int kMaxYear = 30827;

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int year, int month) {
  constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1601-01-01 to the given date (which may lie before it).
std::int64_t DaysFrom1601(int year, int month, int day);
// 0 = Sunday ... 6 = Saturday.
int DayOfWeek(int year, int month, int day);

// True when every field except wDayOfWeek is in range (years 1601 to kMaxYear).
bool IsValidSystemTime(const SYSTEMTIME& st);
// Ticks of a valid SYSTEMTIME.
std::int64_t TicksFromSystemTime(const SYSTEMTIME& st);
// Calendar fields of ticks >= 0 whose year fits a WORD; fills wDayOfWeek.
SYSTEMTIME SystemTimeFromTicks(std::int64_t ticks);
// Ticks at local midnight of a date plus a time of day.
std::int64_t TicksFromFields(int year, int month, int day, int hour, int minute, int second,
                             int millisecond);

}  // namespace Morwick::platform::civil
