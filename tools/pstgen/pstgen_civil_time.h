// Civil dates and local wall-clock minutes as the recurrence blobs count them: minutes since
// 1601-01-01 00:00, with no zone attached.
#pragma once

#include <cstdint>

namespace Morwick::pstgen {

struct CivilDate {
  int year = 1601;
  int month = 1;
  int day = 1;
  friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

inline constexpr std::int64_t kMinutesPerDay = 1440;

// Days since 1601-01-01 (a Monday) of a proleptic Gregorian date.
std::int64_t DayNumber(const CivilDate& date);
CivilDate DateOfDayNumber(std::int64_t day);
// 0 Sunday ... 6 Saturday, the order of the blobs' day masks.
int DayOfWeek(std::int64_t day);
int DaysInMonth(int year, int month);
// Months since January 1601.
inline int MonthNumber(const CivilDate& date) { return (date.year - 1601) * 12 + date.month - 1; }

inline std::uint32_t LocalMinutes(std::int64_t day, int minuteOfDay) {
  return static_cast<std::uint32_t>(day * kMinutesPerDay + minuteOfDay);
}

}  // namespace Morwick::pstgen
