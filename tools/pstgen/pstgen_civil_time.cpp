/*
 * Converts between Gregorian dates and day counts from 1601-01-01 in integer arithmetic, over
 * 400-year eras of 146097 days whose years start in March, which puts the leap day last.
 */
#include "tools/pstgen/pstgen_civil_time.h"

namespace Morwick::pstgen {
namespace {

// 1601-01-01 counted from 1970-01-01, in days.
constexpr std::int64_t kDays1601To1970 = 134774;

std::int64_t DaysFrom1970(int year, int month, int day) {
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Days before the month, counted from March: 0, 31, 61, 92 and so on.
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

}  // namespace

std::int64_t DayNumber(const CivilDate& date) {
  return DaysFrom1970(date.year, date.month, date.day) + kDays1601To1970;
}

CivilDate DateOfDayNumber(std::int64_t day) {
  const std::int64_t z = day - kDays1601To1970 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Leap days come out before dividing, so an era's last day, 146096, gives 145999 / 365 = 399,
  // not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return CivilDate{y, m, d};
}

// Day 0 gives 1, Monday; adding 8 keeps negative remainders positive, so day -1 gives 0.
int DayOfWeek(std::int64_t day) { return static_cast<int>((day % 7 + 8) % 7); }

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
  constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kLengths[month - 1];
}

}  // namespace Morwick::pstgen
