#include "platform/win32/civil_calendar.h"

namespace Morwick::platform::civil {
namespace {

// Days from 0000-03-01 style era arithmetic (proleptic Gregorian), after H. Hinnant's
// public-domain date algorithms.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;  // days since 1970-01-01
}

const std::int64_t kDays1601To1970 = -DaysFromCivil(1601, 1, 1);

}  // namespace

std::int64_t DaysFrom1601(int year, int month, int day) {
  return DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kDays1601To1970;
}

int DayOfWeek(int year, int month, int day) {
  // 1601-01-01 was a Monday.
  const std::int64_t days = DaysFrom1601(year, month, day);
  return static_cast<int>(((days + 1) % 7 + 7) % 7);
}

bool IsValidSystemTime(const SYSTEMTIME& st) {
  if (st.wYear < 1601 || st.wYear > kMaxYear) return false;
  if (st.wMonth < 1 || st.wMonth > 12) return false;
  if (st.wDay < 1 || st.wDay > DaysInMonth(st.wYear, st.wMonth)) return false;
  return st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

std::int64_t TicksFromFields(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  const std::int64_t seconds = DaysFrom1601(year, month, day) * 86'400 + hour * 3600 + minute * 60 + second;
  return seconds * kTicksPerSecond + millisecond * kTicksPerMillisecond;
}

std::int64_t TicksFromSystemTime(const SYSTEMTIME& st) {
  return TicksFromFields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds);
}

namespace {

// Days from 1600-03-01 to 1601-01-01: counted from a March 1st in a year divisible by 400, a
// date's year, month and day follow from whole 400-year, 100-year and 4-year cycles with the
// leap day last in each.
constexpr std::uint32_t kDays1600March1To1601 = 306;
constexpr std::uint32_t kDaysPer400Years = 146'097;

struct CivilDate {
  WORD year;
  WORD month;
  WORD day;
};

CivilDate DateOfDay(std::uint32_t days) {
  const std::uint32_t z = days + kDays1600March1To1601;
  const std::uint32_t era = z / kDaysPer400Years;
  const std::uint32_t doe = z % kDaysPer400Years;
  const std::uint32_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::uint32_t mp = (5 * doy + 2) / 153;
  const std::uint32_t month = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<WORD>(1600 + era * 400 + yoe + (month <= 2 ? 1 : 0)), static_cast<WORD>(month),
          static_cast<WORD>(doy - (153 * mp + 2) / 5 + 1)};
}

// The date of the last day asked for on this thread: a mail's dates (sent, delivered, each in
// UTC and local time) nearly always fall on one day, and are converted one after the other.
CivilDate CachedDateOfDay(std::uint32_t days) {
  thread_local std::uint32_t lastDays = 0;
  thread_local CivilDate lastDate{1601, 1, 1};
  if (days != lastDays) {
    lastDate = DateOfDay(days);
    lastDays = days;
  }
  return lastDate;
}

}  // namespace

SYSTEMTIME SystemTimeFromTicks(std::int64_t ticks) {
  // Ticks are never negative here, and every date they reach counts its days in 32 bits:
  // unsigned 32-bit division by a constant is the cheapest kind.
  const auto all = static_cast<std::uint64_t>(ticks);
  const std::uint64_t seconds = all / kTicksPerSecond;
  const auto days = static_cast<std::uint32_t>(seconds / 86'400);
  const auto secondOfDay = static_cast<std::uint32_t>(seconds % 86'400);
  const CivilDate date = CachedDateOfDay(days);
  SYSTEMTIME st{};
  st.wYear = date.year;
  st.wMonth = date.month;
  st.wDay = date.day;
  // 1601-01-01 was a Monday.
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
  st.wHour = static_cast<WORD>(secondOfDay / 3600);
  st.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
  st.wSecond = static_cast<WORD>(secondOfDay % 60);
  st.wMilliseconds = static_cast<WORD>(all % kTicksPerSecond / kTicksPerMillisecond);
  return st;
}

}  // namespace Morwick::platform::civil
