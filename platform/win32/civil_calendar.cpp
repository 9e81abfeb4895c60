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

struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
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

SYSTEMTIME SystemTimeFromTicks(std::int64_t ticks) {
  const std::int64_t days = ticks / kTicksPerDay;
  std::int64_t rest = ticks % kTicksPerDay;
  const Civil date = CivilFromDays(days - kDays1601To1970);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(date.year);
  st.wMonth = static_cast<WORD>(date.month);
  st.wDay = static_cast<WORD>(date.day);
  st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
  st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
  rest %= 3600 * kTicksPerSecond;
  st.wMinute = static_cast<WORD>(rest / kTicksPerMinute);
  rest %= kTicksPerMinute;
  st.wSecond = static_cast<WORD>(rest / kTicksPerSecond);
  rest %= kTicksPerSecond;
  st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond);
  return st;
}

}  // namespace Morwick::platform::civil
