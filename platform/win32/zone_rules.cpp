#include "platform/win32/zone_rules.h"

#include "platform/win32/civil_calendar.h"

namespace Morwick::platform::zone {
namespace {

bool IsValidTimeOfDay(const SYSTEMTIME& rule) {
  return rule.wHour <= 23 && rule.wMinute <= 59 && rule.wSecond <= 59 && rule.wMilliseconds <= 999;
}

// Week 1 to 4 is the n-th such weekday of the month; week 5 is the last one.
int NthWeekdayOfMonth(int year, int month, int dayOfWeek, int week) {
  const int first = civil::DayOfWeek(year, month, 1);
  int day = 1 + (dayOfWeek - first + 7) % 7 + 7 * (week - 1);
  while (day > civil::DaysInMonth(year, month)) day -= 7;
  return day;
}

int YearOf(std::int64_t ticks) {
  if (ticks < 0) return 1600;
  return civil::SystemTimeFromTicks(ticks).wYear;
}

struct Period {
  std::int64_t start;  // daylight begins (same clock as the instant tested)
  std::int64_t end;    // daylight ends
};

bool Inside(const Period& p, std::int64_t t) {
  if (p.start < p.end) return t >= p.start && t < p.end;
  // Daylight across the year end (southern hemisphere): outside [end, start).
  return !(t >= p.end && t < p.start);
}

}  // namespace

bool HasDaylightPeriod(const TIME_ZONE_INFORMATION& tzi) {
  return tzi.StandardDate.wMonth != 0 && tzi.DaylightDate.wMonth != 0;
}

std::optional<std::int64_t> RuleInstantInYear(const SYSTEMTIME& rule, int year) {
  if (rule.wMonth < 1 || rule.wMonth > 12 || !IsValidTimeOfDay(rule)) return std::nullopt;
  if (year < 1 || year > civil::kMaxYear + 1) return std::nullopt;
  int day = 0;
  if (rule.wYear == 0) {
    if (rule.wDayOfWeek > 6 || rule.wDay < 1 || rule.wDay > 5) return std::nullopt;
    day = NthWeekdayOfMonth(year, rule.wMonth, rule.wDayOfWeek, rule.wDay);
  } else {
    // An absolute date: the same day of the month, whatever the year.
    if (rule.wDay < 1 || rule.wDay > civil::DaysInMonth(year, rule.wMonth)) return std::nullopt;
    day = rule.wDay;
  }
  return civil::TicksFromFields(year, rule.wMonth, day, rule.wHour, rule.wMinute, rule.wSecond,
                                rule.wMilliseconds);
}

std::int64_t BiasMinutes(const TIME_ZONE_INFORMATION& tzi, bool daylight) {
  return static_cast<std::int64_t>(tzi.Bias) + (daylight ? tzi.DaylightBias : tzi.StandardBias);
}

std::optional<bool> IsDaylightAtUtc(const TIME_ZONE_INFORMATION& tzi, std::int64_t utcTicks) {
  if (!HasDaylightPeriod(tzi)) return false;
  const std::int64_t standardBias = BiasMinutes(tzi, false) * civil::kTicksPerMinute;
  const std::int64_t daylightBias = BiasMinutes(tzi, true) * civil::kTicksPerMinute;
  const int year = YearOf(utcTicks - standardBias);
  const auto start = RuleInstantInYear(tzi.DaylightDate, year);  // a standard-time wall clock
  const auto end = RuleInstantInYear(tzi.StandardDate, year);    // a daylight-time wall clock
  if (!start || !end) return std::nullopt;
  return Inside({*start + standardBias, *end + daylightBias}, utcTicks);
}

std::optional<bool> IsDaylightAtLocal(const TIME_ZONE_INFORMATION& tzi, std::int64_t localTicks) {
  if (!HasDaylightPeriod(tzi)) return false;
  const int year = YearOf(localTicks);
  const auto start = RuleInstantInYear(tzi.DaylightDate, year);
  const auto end = RuleInstantInYear(tzi.StandardDate, year);
  if (!start || !end) return std::nullopt;
  return Inside({*start, *end}, localTicks);
}

}  // namespace Morwick::platform::zone
